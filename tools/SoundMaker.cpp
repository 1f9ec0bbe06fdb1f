// tavlix-sounds DIRECTORY: writes the board's own sounds there, made from sine tones, so that the
// package carries no recording: "ny-bong.wav", a soft two-note chime for new tickets, and
// "larm.wav", a rising and falling beep that no cook takes for the chime. Both are mono 16-bit
// PCM at 44.1 kHz, which every sound system plays without conversion trouble.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int rate = 44100;
constexpr double twoPi = 2 * std::numbers::pi;

struct Partial
{
    double ratio; // of the note's frequency
    double level;
    double decay; // seconds to fall to 1/e
};

// A struck note: partials that die away at their own pace, with a short attack so that it does
// not click.
void addBell(std::vector<double> &out, double start, double frequency, double length,
             const std::vector<Partial> &partials)
{
    const int first = int(start * rate);
    const int count = int(length * rate);
    const double attack = 0.006;
    for (int i = 0; i < count && first + i < int(out.size()); ++i) {
        const double t = double(i) / rate;
        const double rise = std::min(1.0, t / attack);
        double v = 0;
        for (const Partial &p : partials)
            v += p.level * std::exp(-t / p.decay) * std::sin(twoPi * frequency * p.ratio * t);
        out[first + i] += rise * v;
    }
}

// A held beep with a raised-cosine start and end, odd harmonics for a harder, more urgent tone.
void addBeep(std::vector<double> &out, double start, double frequency, double length)
{
    const int first = int(start * rate);
    const int count = int(length * rate);
    const double edge = 0.012;
    for (int i = 0; i < count && first + i < int(out.size()); ++i) {
        const double t = double(i) / rate;
        const double fromEnd = length - t;
        double gain = 1;
        if (t < edge)
            gain = 0.5 - 0.5 * std::cos(std::numbers::pi * t / edge);
        else if (fromEnd < edge)
            gain = 0.5 - 0.5 * std::cos(std::numbers::pi * fromEnd / edge);
        const double v = std::sin(twoPi * frequency * t) + std::sin(twoPi * 3 * frequency * t) / 4
            + std::sin(twoPi * 5 * frequency * t) / 10;
        out[first + i] += gain * v;
    }
}

// Scales to the given peak (of full scale) and fades the end to silence, so that it does not
// stop with a click.
std::vector<std::int16_t> finish(std::vector<double> samples, double peak, double fadeSeconds)
{
    double highest = 0;
    for (double v : samples)
        highest = std::max(highest, std::abs(v));
    const int fade = std::max(1, int(fadeSeconds * rate));
    std::vector<std::int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        double v = highest > 0 ? samples[i] / highest * peak : 0;
        const size_t left = samples.size() - i;
        if (left < size_t(fade))
            v *= double(left) / fade;
        pcm[i] = std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
    }
    return pcm;
}

void put16(std::string &b, std::uint16_t v)
{
    b.push_back(char(v & 0xFF));
    b.push_back(char(v >> 8));
}

void put32(std::string &b, std::uint32_t v)
{
    put16(b, std::uint16_t(v & 0xFFFF));
    put16(b, std::uint16_t(v >> 16));
}

bool writeWav(const std::string &path, const std::vector<std::int16_t> &pcm)
{
    const std::uint32_t dataBytes = std::uint32_t(pcm.size() * 2);
    std::string b;
    b += "RIFF";
    put32(b, 36 + dataBytes);
    b += "WAVEfmt ";
    put32(b, 16);
    put16(b, 1); // PCM
    put16(b, 1); // mono
    put32(b, rate);
    put32(b, rate * 2); // bytes per second
    put16(b, 2); // bytes per frame
    put16(b, 16);
    b += "data";
    put32(b, dataBytes);
    for (std::int16_t s : pcm)
        put16(b, std::uint16_t(s));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(b.data(), std::streamsize(b.size()));
    return bool(file.flush());
}

// Two notes a fourth apart, high then low: heard over a kitchen's noise, not shrill.
std::vector<std::int16_t> chime()
{
    std::vector<double> s(size_t(1.8 * rate), 0.0);
    const std::vector<Partial> bell = {{1.0, 1.0, 0.45}, {2.0, 0.35, 0.18}, {3.0, 0.12, 0.09}};
    addBell(s, 0.0, 1174.66, 1.8, bell); // D6
    addBell(s, 0.30, 880.0, 1.5, bell); // A5
    return finish(std::move(s), 0.70, 0.4);
}

// Three high-low pairs, a pause, and the pairs again: about two and a half seconds.
std::vector<std::int16_t> alarm()
{
    const double beep = 0.16;
    const double gap = 0.04;
    std::vector<double> s(size_t(2.6 * rate), 0.0);
    for (int round = 0; round < 2; ++round) {
        const double base = round * 1.35;
        for (int pair = 0; pair < 3; ++pair) {
            const double at = base + pair * 2 * (beep + gap);
            addBeep(s, at, 988.0, beep); // B5
            addBeep(s, at + beep + gap, 740.0, beep); // F#5
        }
    }
    return finish(std::move(s), 0.80, 0.02);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Användning: tavlix-sounds KATALOG\n");
        return 2;
    }
    const std::string dir = argv[1];
    if (!writeWav(dir + "/ny-bong.wav", chime()) || !writeWav(dir + "/larm.wav", alarm())) {
        std::fprintf(stderr, "tavlix-sounds: kunde inte skriva ljudfilerna i %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
