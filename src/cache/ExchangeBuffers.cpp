#include "cache/ExchangeBuffers.h"

#include "system/Exception.h"
#include "system/SingletonMember.h"

namespace Cache {

PictureExchangeBuffer::PictureExchangeBuffer()
{
    System::registerSingletonMember(this);
}

PictureExchangeBuffer::~PictureExchangeBuffer()
{
    System::unregisterSingletonMember(this);
}

PictureExchangeBuffer& PictureExchangeBuffer::get()
{
    PictureExchangeBuffer* buffer = System::Singleton<PictureExchangeBuffer>::find();
    if (buffer == nullptr) {
        throw System::Exception::fromMessage("Cache::PictureExchangeBuffer::get",
                                             "picture exchange buffer not created.");
    }
    return *buffer;
}

SampleExchangeBuffer::SampleExchangeBuffer()
{
    System::registerSingletonMember(this);
}

SampleExchangeBuffer::~SampleExchangeBuffer()
{
    System::unregisterSingletonMember(this);
}

SampleExchangeBuffer& SampleExchangeBuffer::get()
{
    SampleExchangeBuffer* buffer = System::Singleton<SampleExchangeBuffer>::find();
    if (buffer == nullptr) {
        throw System::Exception::fromMessage("Cache::SampleExchangeBuffer::get", "sample exchange buffer not created.");
    }
    return *buffer;
}

} // namespace Cache
