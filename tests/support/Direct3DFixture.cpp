/*
 * Builds one Direct3D service, its settings store and a resource service for each suite from the
 * system.conf and style.conf beside the test executable, installs both as the process singletons,
 * and removes them in reverse order when the suite ends. The helpers build padded images, strip
 * the padding again, and read textures back as float channels from 16-bit halves, with floatToHalf
 * converting the other way.
 */
#include "support/Direct3DFixture.h"

#include "media/TextureReadBack.h"
#include "support/PixelTable.h"
#include "system/Singleton.h"

#include <windows.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>

// Suite-wide objects: SetUpTestSuite creates them and every test of the suite shares them through
// service() and resources().
std::unique_ptr<Media::Direct3DService> Direct3DTest::sharedService;
std::unique_ptr<Resource::ResourceService> Direct3DTest::sharedResources;
std::unique_ptr<System::IniFile> Direct3DTest::systemConf;

namespace {

// Held in optionals so that the singleton installation starts at emplace in SetUpTestSuite and
// ends at reset in TearDownTestSuite, apart from the unique_ptr that owns the object.
std::optional<System::Singleton<Media::Direct3DService>::Scoped> installedService;
std::optional<System::Singleton<Resource::ResourceService>::Scoped> installedResources;

// The shipped system.conf, copied beside the test executables by the build.
std::wstring shippedConf(const wchar_t* name)
{
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    // With a null module handle the call yields the running executable's path, so the result is
    // that file's directory joined with name.
    return (std::filesystem::path(path).parent_path() / name).wstring();
}

} // namespace
std::unique_ptr<System::IniFile> Direct3DTest::sharedStore;
std::unique_ptr<System::IniFile> Direct3DTest::styleConf;

void Direct3DTest::SetUpTestSuite()
{
    Media::Direct3DService::SystemConfig config;
    config.shadowBufferSize = shadowSize;
    systemConf = std::make_unique<System::IniFile>();
    // Loaded before the service is built because the config passes it on as a raw pointer.
    systemConf->loadFile(shippedConf(L"system.conf"));
    config.systemConf = systemConf.get();
    sharedStore = std::make_unique<System::IniFile>();
    sharedService = std::make_unique<Media::Direct3DService>(config, *sharedStore);
    // It stands for the one start-up builds: buffers and read-backs reach it through get().
    installedService.emplace(*sharedService);
    styleConf = std::make_unique<System::IniFile>();
    styleConf->loadFile(shippedConf(L"style.conf"));
    const Resource::FontSettings fonts{
        [](const char* key) -> const System::IniFile::VALUE& { return styleConf->getValue("Font", key); },
        L"DejaVu Sans"};
    sharedResources = std::make_unique<Resource::ResourceService>(*sharedService, fonts);
    installedResources.emplace(*sharedResources);
}

void Direct3DTest::TearDownTestSuite()
{
    // Each singleton is uninstalled before the object it stands for is destroyed, and the
    // resources go before the service they were built on.
    installedResources.reset();
    sharedResources.reset();
    installedService.reset();
    sharedService.reset();
    sharedStore.reset();
    systemConf.reset();
}

std::shared_ptr<Media::ImageBuffer> Direct3DTest::makeImage(DXGI_FORMAT format, uint32_t width, uint32_t height,
                                                            uint32_t rowBytes, const std::vector<uint8_t>& bytes)
{
    auto image = std::make_shared<Media::ImageBuffer>(format);
    // Padding that is not a multiple of the pixel size shows a pitch taken as a byte count.
    const uint32_t pitch = rowBytes + 12;
    image->allocate(width, height, pitch);
    // The 0xcd fill leaves the padding bytes marked, since the copy below writes only rowBytes of
    // each row.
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
        // Copies rowBytes from the start of each row, which undoes the padding makeImage adds.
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
    // Rebias from the float exponent base 127 to the half base 15, while the mantissa keeps its
    // top 10 of 23 bits. Example: 1.0f has exponent 127, giving 15 << 10 = 0x3c00.
    const int exponent = int((bits >> 23) & 0xff) - 127 + 15;
    const uint32_t mantissa = bits & 0x7fffff;
    uint32_t half = (uint32_t(exponent) << 10) | (mantissa >> 13);
    // Bit 12 is the highest bit dropped by the shift. When it is set, one is added, and a carry
    // out of the mantissa raises the exponent.
    if (mantissa & 0x1000) {
        ++half;
    }
    return uint16_t(sign | half);
}

std::vector<float> Direct3DTest::halfChannels(const Media::ResourceBuffer& texture)
{
    std::vector<float> values;
    EXPECT_EQ(service().pixelFormat, 10);
    const auto image = Media::readTextureImage(service(), *texture.getTexture());
    for (uint32_t y = 0; y < image->height; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(image->row(y));
        // Each pixel has four 16-bit channels, so each row holds width * 4 halves.
        for (uint32_t x = 0; x < image->width * 4; ++x) {
            values.push_back(halfToFloat(row[x]));
        }
    }
    return values;
}

std::vector<float> Direct3DTest::convertedChannels(uint8_t value, uint32_t width, uint32_t height)
{
    auto image = Media::ImageBuffer::create(DXGI_FORMAT_B8G8R8A8_UNORM, width, height);
    // Every byte of every channel, alpha included, gets value.
    std::memset(image->pixels.data(), value, image->pixels.size());
    const int yuv[2] = {0, 0};
    return halfChannels(Media::ResourceBuffer(*image, yuv));
}
