/*
 * Builds an IDataObject that offers a list of file paths only as a CF_HDROP block in global
 * memory. The paths are packed once, in the constructor, as null-ended wide strings with a final
 * extra null. Each GetData call copies them behind a DROPFILES header into a new allocation that
 * the caller owns. Other formats, writes and advise sinks are refused.
 */
#include "control/FileDropData.h"

#include "system/ComInterface.h"

#include <shlobj.h>

#include <cstring>

namespace Control {

namespace {

constexpr FORMATETC fileDropFormat{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};

// tymed is a bit mask, so a request naming several media still matches as long as global memory is
// among them.
bool isFileDropFormat(const FORMATETC* format)
{
    return format != nullptr && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) != 0 &&
           format->dwAspect == DVASPECT_CONTENT;
}

class FileDropData final : public System::ComInterface<IDataObject> {
public:
    explicit FileDropData(const std::vector<std::wstring>& paths)
    {
        // DROPFILES, then the wide paths each ended by a null, then one more null.
        for (const std::wstring& path : paths) {
            names_.insert(names_.end(), path.begin(), path.end());
            names_.push_back(L'\0');
        }
        names_.push_back(L'\0');
    }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (medium == nullptr) {
            return E_POINTER;
        }
        if (!isFileDropFormat(format)) {
            return DV_E_FORMATETC;
        }
        // Header plus all the packed characters. Two paths "a" and "bc" give 2 + 3 + 1 = 6 wide
        // characters after the header.
        const size_t bytes = sizeof(DROPFILES) + names_.size() * sizeof(wchar_t);
        const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        if (memory == nullptr) {
            return E_OUTOFMEMORY;
        }
        auto* header = static_cast<DROPFILES*>(::GlobalLock(memory));
        if (header == nullptr) {
            ::GlobalFree(memory);
            return E_OUTOFMEMORY;
        }
        // pFiles is the byte offset of the first path from the header's start, and fWide marks the
        // paths as UTF-16.
        header->pFiles = sizeof(DROPFILES);
        header->fWide = TRUE;
        std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names_.data(),
                    names_.size() * sizeof(wchar_t));
        ::GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        // With no release object, the caller frees the memory through the usual medium release.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        return isFileDropFormat(format) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        if (out != nullptr) {
            out->ptd = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override
    {
        if (formats == nullptr) {
            return E_POINTER;
        }
        *formats = nullptr;
        if (direction != DATADIR_GET) {
            return E_NOTIMPL;
        }
        FORMATETC offered = fileDropFormat;
        // The enumerator lists the single format this object serves.
        return ::SHCreateStdEnumFmtEtc(1, &offered, formats);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    // Private, so only the final Release can delete the object.
    ~FileDropData() override = default;

    std::vector<wchar_t> names_;
};

} // namespace

Microsoft::WRL::ComPtr<IDataObject> createFileDropData(const std::vector<std::wstring>& paths)
{
    Microsoft::WRL::ComPtr<IDataObject> data;
    // Attach adopts the new object's reference without another AddRef; the returned pointer holds
    // the only reference.
    data.Attach(new FileDropData(paths));
    return data;
}

} // namespace Control
