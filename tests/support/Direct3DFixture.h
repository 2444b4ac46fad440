#pragma once

#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"
#include "resource/ResourceService.h"
#include "system/IniFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One Direct3D service (small shadow maps), the YUV tables of the shipped system.conf and the shared resources for a
// test suite: a device per test would dominate the run, and the service is a singleton that other suites make their
// own.
class Direct3DTest : public ::testing::Test {
protected:
    static constexpr int shadowSize = 8;

    static void SetUpTestSuite();
    static void TearDownTestSuite();

    Media::Direct3DService& service() { return *sharedService; }
    Resource::ResourceService& resources() { return *sharedResources; }

    // An image of the format with an explicit pitch (rows padded past their bytes) holding bytes.
    static std::shared_ptr<Media::ImageBuffer> makeImage(DXGI_FORMAT format, uint32_t width, uint32_t height,
                                                         uint32_t rowBytes, const std::vector<uint8_t>& bytes);
    // The rows of an image without their padding.
    static std::vector<uint8_t> imageBytes(const Media::ImageBuffer& image, uint32_t rowBytes);
    // Every channel of every pixel of a texture in the pixel format (halves), as floats.
    std::vector<float> halfChannels(const Media::ResourceBuffer& texture);
    // halfChannels of a width x height BGRA picture whose bytes are all `value`, converted
    // straight into the pixel format.
    std::vector<float> convertedChannels(uint8_t value, uint32_t width, uint32_t height);

    static std::unique_ptr<Media::Direct3DService> sharedService;
    static std::unique_ptr<Resource::ResourceService> sharedResources;
    static std::unique_ptr<System::IniFile> systemConf;
    static std::unique_ptr<System::IniFile> sharedStore;
    // The shipped style.conf, for the interface fonts.
    static std::unique_ptr<System::IniFile> styleConf;
};

template <typename Action> std::string errorText(Action action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

uint16_t floatToHalf(float value);
