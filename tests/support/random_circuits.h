// What the fingerprint tests share: a hash of everything fed to it, the
// edit-box texts of random circuits drawn from a fixed sequence, and the
// recorded lines of a fixture.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/shell/control_names.h"
#include "core/extended.h"
#include "tests/support/numbers.h"

// A 64-bit hash of everything fed to it, a word at a time.
class THash {
public:
    void Word(std::uint64_t w)
    {
        Hash = (Hash ^ w) * 0x9E3779B97F4A7C15ull;
        Hash ^= Hash >> 29;
    }
    void Ext(Extended x)  // the 80 bits, not the padding
    {
        std::uint64_t low;
        std::uint16_t high;
        std::memcpy(&low, &x.v, 8);
        std::memcpy(&high, reinterpret_cast<const char*>(&x.v) + 8, 2);
        Word(low);
        Word(high);
    }
    void Int(std::int64_t n) { Word(static_cast<std::uint64_t>(n)); }
    void Text(const std::string& s)
    {
        Int(static_cast<std::int64_t>(s.size()));
        for (unsigned char c : s)
            Word(c);
    }
    std::uint64_t Value() const { return Hash; }

private:
    std::uint64_t Hash = 0xcbf29ce484222325ull;
};

// A number as a test types it into an edit box, 12 significant digits.
inline std::string Number(long double x) { return MachineText(x, 12); }

// The texts of circuit `index`: elements over many decades, lossless and
// lossy, couplings near and beyond 1, now and then a text that faults.
inline std::array<std::string, EditBoxCount> RandomTexts(std::mt19937_64& random)
{
    std::uniform_real_distribution<long double> unit(0.0L, 1.0L);
    auto decade = [&](long double low, long double high) { return powl(10.0L, low + (high - low) * unit(random)); };
    auto resistance = [&]() -> std::string {
        const long double u = unit(random);
        if (u < 0.4L)
            return "0";
        if (u < 0.95L)
            return Number(decade(-2, 3));
        return Number(-decade(-2, 1));
    };
    std::array<std::string, EditBoxCount> t;
    auto set = [&](TEditBox box, std::string text) { t[static_cast<int>(box)] = std::move(text); };
    set(TEditBox::Ec1, Number(decade(-12, -6)));
    set(TEditBox::El1, Number(decade(-5, 0)));
    set(TEditBox::Er1, resistance());
    set(TEditBox::Ec2, Number(decade(-13, -8)));
    set(TEditBox::El2, Number(decade(-3, 1)));
    set(TEditBox::Er2, resistance());
    set(TEditBox::Ec3, Number(decade(-13, -8)));
    set(TEditBox::El3, Number(decade(-3, 1)));
    set(TEditBox::Er3, resistance());
    set(TEditBox::Ek12, Number(-1.05L + 2.1L * unit(random)));
    set(TEditBox::Evc1, Number(-10.0L + 20.0L * unit(random)));
    set(TEditBox::Ert, Number(decade(0, 4)));
    const long double tmax = decade(-7, -3);
    set(TEditBox::Etmin, unit(random) < 0.8L ? "0" : Number(tmax * 0.3L * unit(random)));
    set(TEditBox::Etmax, Number(tmax));
    set(TEditBox::Eymin, Number(-decade(0, 3)));
    set(TEditBox::Eymax, Number(decade(0, 3)));
    set(TEditBox::Epts, std::to_string(2 + static_cast<int>(598.0L * unit(random))));
    set(TEditBox::Etol1, "0.1");
    set(TEditBox::Etol2, "0.01");
    set(TEditBox::Etentativas, "5");
    // Now and then a text beyond the range, or one that is no number at all.
    const long double odd = unit(random);
    if (odd < 0.02L)
        set(static_cast<TEditBox>(static_cast<int>(unit(random) * 12.0L)), "1e5000");
    else if (odd < 0.04L)
        set(static_cast<TEditBox>(static_cast<int>(unit(random) * 12.0L)), "abc");
    return t;
}

// The lines of a file, without their line ends.
inline std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
