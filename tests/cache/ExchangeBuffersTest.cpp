/*
 * Checks that the first picture or sample exchange buffer made is the one get() returns until it
 * is destroyed, and that get() throws while none of that kind exists.
 */
#include "cache/ExchangeBuffers.h"

#include "support/Direct3DFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(ExchangeBuffers, TheFirstOfAKindIsTheProcessInstanceUntilItGoes)
{
    EXPECT_EQ(errorText([] { Cache::PictureExchangeBuffer::get(); }),
              "picture exchange buffer not created.\n\n[Place]\nCache::PictureExchangeBuffer::get()");
    {
        auto first = std::make_unique<Cache::PictureExchangeBuffer>();
        const Cache::SampleExchangeBuffer samples;
        {
            // A second picture buffer made while the first lives does not take its place.
            const Cache::PictureExchangeBuffer second;
            EXPECT_EQ(&Cache::PictureExchangeBuffer::get(), first.get());
        }
        // The second one going leaves the first registered.
        EXPECT_EQ(&Cache::PictureExchangeBuffer::get(), first.get());
        EXPECT_EQ(&Cache::SampleExchangeBuffer::get(), &samples);
        first.reset();
        // Destroying the registered buffer unregisters it, leaving no picture buffer even though
        // one had been made after it.
        EXPECT_FALSE(errorText([] { Cache::PictureExchangeBuffer::get(); }).empty());
    }
    EXPECT_FALSE(errorText([] { Cache::SampleExchangeBuffer::get(); }).empty());
}
