/*
 * Gives each exchange buffer kind a function-local static seam holding a pointer that starts null,
 * plus a get() that returns the buffer the seam points to or throws when it points to none.
 */
#include "cache/ExchangeBuffers.h"

#include "system/Exception.h"

namespace Cache {

System::Seam<PictureExchangeBuffer*>& PictureExchangeBuffer::seam()
{
    // Built on the first call, so the seam already exists when a buffer's installed_ member uses
    // it during that buffer's construction.
    static System::Seam<PictureExchangeBuffer*> seam(System::SeamThread::Workers, nullptr);
    return seam;
}

PictureExchangeBuffer& PictureExchangeBuffer::get()
{
    PictureExchangeBuffer* buffer = seam().get();
    if (buffer == nullptr) {
        // A caller must have a buffer constructed before asking for it.
        throw System::Exception::fromMessage("Cache::PictureExchangeBuffer::get",
                                             "picture exchange buffer not created.");
    }
    return *buffer;
}

System::Seam<SampleExchangeBuffer*>& SampleExchangeBuffer::seam()
{
    static System::Seam<SampleExchangeBuffer*> seam(System::SeamThread::Workers, nullptr);
    return seam;
}

SampleExchangeBuffer& SampleExchangeBuffer::get()
{
    SampleExchangeBuffer* buffer = seam().get();
    if (buffer == nullptr) {
        throw System::Exception::fromMessage("Cache::SampleExchangeBuffer::get", "sample exchange buffer not created.");
    }
    return *buffer;
}

} // namespace Cache
