// Circuit files on any bytes. A file is refused with a message naming its
// line, or read whole; what it sets, written again, reads back to exactly the
// same settings; and every text it holds has a tooltip and a misreading.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "circuit/circuit_file.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "%s\n  %s\n", what, detail.c_str());
    std::abort();
}

bool Same(const TCircuit& a, const TCircuit& b)
{
    return a.EditTexts == b.EditTexts && a.Selected == b.Selected && a.Criterion == b.Criterion
           && a.DesignTexts == b.DesignTexts;
}

TCircuit Apply(const std::vector<TCircuitLine>& lines)
{
    TCircuit circuit = DefaultCircuit();
    for (const TCircuitLine& line : lines)
        if (!ApplySetting(circuit, line.Setting, line.Text).empty())
            Fail("a line that was read whole is refused when applied", line.Name + "=" + line.Text);
    return circuit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string contents(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::vector<TCircuitLine> lines = ParseCircuit(contents, "f", error);
    if (!error.empty()) {
        if (!lines.empty() || error.rfind("f:", 0) != 0)
            Fail("a refusal returns lines or does not name the file", error);
        return 0;
    }
    const TCircuit circuit = Apply(lines);
    for (int box = 0; box < EditBoxCount; ++box) {
        bool misread = false;
        EditBoxTip(static_cast<TEditBox>(box), circuit.EditTexts[box], misread);
        DescribeMisreading({TSettingKind::EditBox, box}, circuit.EditTexts[box]);
    }
    for (int box = 0; box < DesignBoxCount; ++box)
        DescribeMisreading({TSettingKind::DesignBox, box}, circuit.DesignTexts[box]);

    // Every text of a file that was read stands on a line: it writes again.
    const std::string written = FormatCircuit(circuit, error);
    if (!error.empty())
        Fail("a circuit read from a file cannot be written", error);
    const std::vector<TCircuitLine> again = ParseCircuit(written, "f", error);
    if (!error.empty())
        Fail("a written circuit is refused", error + "\n" + written);
    if (!Same(Apply(again), circuit))
        Fail("a written circuit reads back to other settings", written);
    return 0;
}
