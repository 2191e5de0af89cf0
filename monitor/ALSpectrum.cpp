#include "monitor/ALSpectrum.h"

namespace zant {

TALSpectrum::TALSpectrum() = default;
TALSpectrum::~TALSpectrum() = default;
void TALSpectrum::streamStart(const StreamFormat&) {}
void TALSpectrum::streamData(std::span<const std::int16_t>) {}
void TALSpectrum::streamEnd() {}

}  // namespace zant
