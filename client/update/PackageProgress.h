#pragma once
// The one progress fraction (0 to 1) of a package request: downloads fill the first 0.8, unpacking
// and saving the rest. For a chain of n patches, patch i has its 1/n share of each part. Download
// values q are percentages from the download client; unpacking values p fractions, held below 0.99
// so that only a saved file completes its share.
#include <algorithm>

namespace ROZazuvi::PackageProgress {

inline float unpackShare(float p) {
    return std::min(std::clamp(p, 0.f, 1.f), 0.99f);
}
inline float PatchDownload(int i, int n, float q) {
    return (static_cast<float>(i) / n + q * 0.01f / n) * 0.8f;
}
inline float PatchUnpack(int i, int n, float p) {
    return (static_cast<float>(i) / n + unpackShare(p) / n) * 0.2f + 0.8f;
}
inline float PatchSaved(int i, int n) {
    return static_cast<float>(i + 1) / n * 0.2f + 0.8f;
}
inline float FullDownload(float q) {
    return q * 0.01f * 0.8f;
}
inline float FullUnpack(float p) {
    return unpackShare(p) * 0.2f + 0.8f;
}

}  // namespace ROZazuvi::PackageProgress
