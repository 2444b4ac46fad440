#include "cache/ExchangeBuffers.h"

#include "cache/InstanceRegistry.h"
#include "system/Exception.h"

namespace Cache {

namespace {

std::atomic<PictureExchangeBuffer*> pictureInstance{nullptr};
std::atomic<SampleExchangeBuffer*> sampleInstance{nullptr};

} // namespace

PictureExchangeBuffer::PictureExchangeBuffer()
{
    registerInstance(pictureInstance, this);
}

PictureExchangeBuffer::~PictureExchangeBuffer()
{
    unregisterInstance(pictureInstance, this);
}

PictureExchangeBuffer& PictureExchangeBuffer::get()
{
    PictureExchangeBuffer* buffer = pictureInstance.load();
    if (buffer == nullptr) {
        throw System::Exception::fromMessage("Cache::PictureExchangeBuffer::get",
                                             "picture exchange buffer not created.");
    }
    return *buffer;
}

SampleExchangeBuffer::SampleExchangeBuffer()
{
    registerInstance(sampleInstance, this);
}

SampleExchangeBuffer::~SampleExchangeBuffer()
{
    unregisterInstance(sampleInstance, this);
}

SampleExchangeBuffer& SampleExchangeBuffer::get()
{
    SampleExchangeBuffer* buffer = sampleInstance.load();
    if (buffer == nullptr) {
        throw System::Exception::fromMessage("Cache::SampleExchangeBuffer::get", "sample exchange buffer not created.");
    }
    return *buffer;
}

} // namespace Cache
