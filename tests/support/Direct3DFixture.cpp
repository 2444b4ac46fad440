#include "support/Direct3DFixture.h"

#include "system/Singleton.h"

#include <cmath>
#include <cstring>

std::unique_ptr<Media::Direct3DService> Direct3DTest::sharedService;
std::unique_ptr<Media::CopyShaders> Direct3DTest::sharedShaders;
std::unique_ptr<System::IniFile> Direct3DTest::sharedStore;

void Direct3DTest::SetUpTestSuite()
{
    Media::Direct3DService::SystemConfig config;
    config.shadowBufferSize = shadowSize;
    sharedStore = std::make_unique<System::IniFile>();
    sharedService = std::make_unique<Media::Direct3DService>(config, *sharedStore);
    sharedShaders = std::make_unique<Media::CopyShaders>(*sharedService->device);
    // They stand for the ones start-up builds: buffers and read-backs reach them through Get().
    System::Singleton<Media::Direct3DService>::instance = sharedService.get();
    System::Singleton<Media::CopyShaders>::instance = sharedShaders.get();
}

void Direct3DTest::TearDownTestSuite()
{
    System::Singleton<Media::CopyShaders>::instance = nullptr;
    System::Singleton<Media::Direct3DService>::instance = nullptr;
    sharedShaders.reset();
    sharedService.reset();
    sharedStore.reset();
}

std::shared_ptr<Media::ImageBuffer> Direct3DTest::makeImage(DXGI_FORMAT format, uint32_t width, uint32_t height,
                                                            uint32_t rowBytes, const std::vector<uint8_t>& bytes)
{
    auto image = std::make_shared<Media::ImageBuffer>(format);
    // Padding that is not a multiple of the pixel size shows a pitch taken as a byte count.
    const uint32_t pitch = rowBytes + 12;
    image->allocate(width, height, pitch);
    std::memset(image->pixels.data(), 0xcd, size_t(pitch) * height);
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(image->row(y), bytes.data() + size_t(y) * rowBytes, rowBytes);
    }
    return image;
}

std::vector<uint8_t> Direct3DTest::imageBytes(const Media::ImageBuffer& image, uint32_t rowBytes)
{
    std::vector<uint8_t> bytes;
    for (uint32_t y = 0; y < image.height; ++y) {
        bytes.insert(bytes.end(), image.row(y), image.row(y) + rowBytes);
    }
    return bytes;
}

uint16_t floatToHalf(float value)
{
    // Enough for the test values: normal numbers and zero, rounded to nearest.
    if (value == 0) {
        return std::signbit(value) ? 0x8000 : 0;
    }
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    const int exponent = int((bits >> 23) & 0xff) - 127 + 15;
    const uint32_t mantissa = bits & 0x7fffff;
    uint32_t half = (uint32_t(exponent) << 10) | (mantissa >> 13);
    if (mantissa & 0x1000) {
        ++half;
    }
    return uint16_t(sign | half);
}
