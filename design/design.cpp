#include "design/design.h"

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

#include "analysis/analysis_state.h"
#include "app/shell/formats.h"
#include "app/shell/window_port.h"

namespace {

constexpr Extended Pi = 3.14159265358979323846264338327950288L;

// The micro sign in the log's single-byte character set (Latin-1).
constexpr const char* Micro = "\xB5";

// The integer sub-expressions of the design formulas, whose values are 32-bit
// integers; they are formed here in 64 bits, with every product checked, so
// that mode numbers beyond that range are found instead of wrapping.
struct TModeProducts {
    std::int64_t Dlm = 0;  // l*l - m*m
    std::int64_t Dkl = 0;  // k*k - l*l
    std::int64_t P = 0;    // (l*l - m*m) * (k*k - l*l)
    std::int64_t Q = 0;    // (2*k)*k*m*m
};

bool FitsInt32(std::int64_t n)
{
    return n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max();
}

// False when one of the four sub-expressions, or a partial product of Q,
// leaves the 32-bit range. Squares of 32-bit numbers and their differences fit
// 64 bits, and so does every product of two factors checked to fit 32 bits.
bool FormModeProducts(std::int64_t k, std::int64_t l, std::int64_t m, TModeProducts& out)
{
    out.Dlm = l * l - m * m;
    out.Dkl = k * k - l * l;
    if (!FitsInt32(out.Dlm) || !FitsInt32(out.Dkl))
        return false;
    out.P = out.Dlm * out.Dkl;
    if (!FitsInt32(out.P))
        return false;
    std::int64_t q = 2 * k;
    for (std::int64_t factor : {k, m, m}) {
        if (!FitsInt32(q))
            return false;
        q *= factor;
    }
    if (!FitsInt32(q))
        return false;
    out.Q = q;
    return true;
}

std::string ValueLine(const char* prefix, Extended value, const std::string& suffix)
{
    return prefix + FormatFixed(16, 10, value) + suffix;
}

// A natural frequency n*w0 in kHz, as the report's "Resonances: " line shows it.
std::string Resonance(std::int32_t n, Extended w0)
{
    return FormatFixed(8, 4, ((Extended(n) * w0) / Extended(TwoPi)) / Extended(1000));
}

}  // namespace

void BapplyClick()
{
    TWindowPort& window = MainWindow();
    std::int32_t k = ReadInteger(window.DesignText(TDesignBox::Ek));
    std::int32_t l = ReadInteger(window.DesignText(TDesignBox::El));
    std::int32_t m = ReadInteger(window.DesignText(TDesignBox::Em));
    Extended c1 = ReadNumber(window.DesignText(TDesignBox::Ec1));
    Extended l3 = ReadNumber(window.DesignText(TDesignBox::El3));
    Extended c3 = ReadNumber(window.DesignText(TDesignBox::Ec3));

    // A 32-bit difference that wraps keeps its parity, so the 64-bit
    // difference gives the same test.
    if ((std::int64_t{l} - k) % 2 == 0 || (std::int64_t{m} - l) % 2 == 0) {
        AddLine("The multipliers must have odd differences");
        return;
    }
    TModeProducts products;
    if (!FormModeProducts(k, l, m, products)) {
        AddLine("The multipliers are too large: their products must fit 32-bit integers");
        return;
    }

    AddLine("Ideal Zelvar magnifier:");
    AddLine("Energy transfer from C1 to C3");

    Extended el(l);
    Extended c2 = ((((c3 * Extended(2)) * el) * el) * el) * el / Extended(products.P);
    Extended l2 = ((Extended(products.Dlm) * l3) * Extended(products.Dkl)) / Extended(products.Q);
    Extended l1 = ((l2 + l3) * c3) / c1;
    Extended k12 = Sqrt(l2 / (l2 + l3));
    Extended w0 = Extended(1) / (Sqrt(l3 * c3) * el);

    const std::string microHenry = std::string(" ") + Micro + "H";
    AddLine(ValueLine("C1=", c1 / Extended(1e-9L), " nF"));
    AddLine(ValueLine("L1=", l1 / Extended(1e-6L), microHenry));
    AddLine(ValueLine("C2=", c2 / Extended(1e-12L), " pF"));
    AddLine(ValueLine("L2=", l2 / Extended(1e-3L), " mH"));
    AddLine(ValueLine("C3=", c3 / Extended(1e-12L), " pF"));
    AddLine(ValueLine("L3=", l3 / Extended(1e-3L), " mH"));
    AddLine(ValueLine("k12= ", k12, ""));
    AddLine(ValueLine("w0= ", w0 / Extended(1000), " krad/s"));
    AddLine("Resonances: " + Resonance(k, w0) + ", " + Resonance(l, w0) + ", " + Resonance(m, w0) + " kHz");
    AddLine("Energy transfer time: " + FormatFixed(16, 10, (Pi / w0) / Extended(1e-6L)) + " " + Micro + "s ("
            + FormatFixed(4, 1, el / Extended(2)) + " cycles)");

    if (window.UpdateTicked()) {
        window.SetEditText(TEditBox::Ec1, FormatCompact(c1));
        window.SetEditText(TEditBox::Ec2, FormatCompact(c2));
        window.SetEditText(TEditBox::Ec3, FormatCompact(c3));
        window.SetEditText(TEditBox::El1, FormatCompact(l1));
        window.SetEditText(TEditBox::El2, FormatCompact(l2));
        window.SetEditText(TEditBox::El3, FormatCompact(l3));
        window.SetEditText(TEditBox::Ek12, FormatCompact(k12));
        window.InvalidatePlot();
        window.HideDesign();
    }
}
