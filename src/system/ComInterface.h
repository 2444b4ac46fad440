#pragma once

#include <unknwn.h>

#include <atomic>

namespace System {

// The IUnknown part of a COM object the program implements itself (one interface besides
// IUnknown): an atomic reference count, the object deleted with its last reference. Any thread.
template <typename Interface> class ComInterface : public Interface {
public:
    ComInterface() = default;
    ComInterface(const ComInterface&) = delete;
    ComInterface& operator=(const ComInterface&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (!object) {
            return E_POINTER;
        }
        if (id == __uuidof(IUnknown) || id == __uuidof(Interface)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG remaining = --references_;
        if (remaining == 0) {
            delete this;
        }
        return remaining;
    }

protected:
    virtual ~ComInterface() = default;

private:
    std::atomic<ULONG> references_{1};
};

} // namespace System
