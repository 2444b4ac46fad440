#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Media {
class ResourceBuffer;
}

namespace Resource {

// A generated 256 x 256 R32_FLOAT texture, made on first use. The UI thread and the render
// workers may ask at the same moment: it is made once. A failed build leaves it empty, and the
// next use tries again.
class NoiseTexture {
public:
    static constexpr int size = 256;

    explicit NoiseTexture(std::function<std::vector<float>()> generator);
    ~NoiseTexture();
    NoiseTexture(const NoiseTexture&) = delete;
    NoiseTexture& operator=(const NoiseTexture&) = delete;

    std::shared_ptr<Media::ResourceBuffer> get();

    // Every k / 65535 once, in a fixed pseudo-random order, row by row.
    static std::vector<float> makePermutationValues();
    // Pseudo-random values blurred with a wrapping 3 x 3 kernel, spread over -0.5 ... 0.5.
    static std::vector<float> makeSmoothNoiseValues();

private:
    std::function<std::vector<float>()> generator_;
    std::mutex lock_;
    std::shared_ptr<Media::ResourceBuffer> texture_;
};

} // namespace Resource
