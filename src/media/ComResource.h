#pragma once

#include "system/Exception.h"

#include <functional>
#include <string>

namespace Media {

namespace Detail {
// "struct ID2D1SolidColorBrush" for error places, as the interface is spelled in the SDK.
template <typename T> std::string interfaceName()
{
    const std::string function = __PRETTY_FUNCTION__;
    const size_t start = function.find("T = ") + 4;
    return "struct " + function.substr(start, function.find_first_of(";]", start) - start);
}
} // namespace Detail

// A COM resource made by its generator on first use and kept until the holder goes. The
// generator captures what it needs (a render target, a list, a colour key).
template <typename T> class ComResource {
public:
    using Generator = std::function<void(T**)>;

    ComResource() = default;
    explicit ComResource(Generator generator) : generator(std::move(generator)) {}
    ~ComResource() { reset(); }
    ComResource(const ComResource&) = delete;
    ComResource& operator=(const ComResource&) = delete;

    // Borrowed: the holder keeps its reference.
    T* createResource()
    {
        if (resource == nullptr) {
            Generator make = generator;
            if (!make) {
                const std::string place = "Media::ComResource<" + Detail::interfaceName<T>() + ">::createResource";
                throw System::Exception::fromMessage(place.c_str(), "resource generator not set.");
            }
            make(&resource);
        }
        return resource;
    }

    // Lets the owner re-create the resource (for instance with a new render target).
    void reset()
    {
        if (resource != nullptr) {
            resource->Release();
            resource = nullptr;
        }
    }

    T* get() const { return resource; }

private:
    T* resource = nullptr;
    Generator generator;
};

} // namespace Media
