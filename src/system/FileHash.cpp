/*
 * Computes a file's SHA-256 with the platform's BCrypt API. The file is opened first, then an
 * algorithm provider and a hash object are opened and held by owning handles that release them in
 * reverse order. The content is fed to the hash in 256 KiB pieces, and the 32-byte digest is
 * turned into lower-case hex. Each failed status becomes an exception that names the API.
 */
#include "system/FileHash.h"

#include "system/Exception.h"
#include "system/File.h"
#include "system/UniqueHandle.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace System {

namespace {

// Where-tag for every exception built in this file.
constexpr const char* place = "System::hashFileSha256";

void closeAlgorithm(BCRYPT_ALG_HANDLE algorithm)
{
    ::BCryptCloseAlgorithmProvider(algorithm, 0);
}

using AlgorithmHandle = UniqueHandle<BCRYPT_ALG_HANDLE, &closeAlgorithm>;
using HashHandle = UniqueHandle<BCRYPT_HASH_HANDLE, &::BCryptDestroyHash>;

// Turns a failed NTSTATUS into an HRESULT-based exception. Success and informational statuses pass
// through silently.
void check(NTSTATUS status, const char* apiName)
{
    if (!BCRYPT_SUCCESS(status)) {
        throw Exception::fromHResult(apiName, place, HRESULT_FROM_NT(status));
    }
}

} // namespace

std::string hashFileSha256(const std::wstring& path)
{
    File file;
    file.open(path, File::Mode::read);

    BCRYPT_ALG_HANDLE rawAlgorithm = nullptr;
    check(::BCryptOpenAlgorithmProvider(&rawAlgorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0),
          "BCryptOpenAlgorithmProvider");
    const AlgorithmHandle algorithm(rawAlgorithm);
    BCRYPT_HASH_HANDLE rawHash = nullptr;
    check(::BCryptCreateHash(algorithm.get(), &rawHash, nullptr, 0, nullptr, 0, 0), "BCryptCreateHash");
    const HashHandle hash(rawHash);

    // Read in pieces: a module may be larger than what is worth holding in memory at once.
    std::vector<unsigned char> buffer(256 * 1024);
    // The size is read once. If the file shrinks meanwhile, readBlock throws rather than hashing a
    // short read. An empty file skips the loop and gives the digest of empty input.
    for (uint64_t left = file.getSize(); left > 0;) {
        // Example: a 600 KiB file is read as 256, 256 and 88 KiB. The cast cannot lose bits
        // because a piece never exceeds the buffer's 262144 bytes.
        const auto piece = static_cast<uint32_t>(std::min<uint64_t>(left, buffer.size()));
        file.readBlock(buffer.data(), piece);
        check(::BCryptHashData(hash.get(), buffer.data(), piece, 0), "BCryptHashData");
        left -= piece;
    }
    unsigned char digest[32];
    check(::BCryptFinishHash(hash.get(), digest, sizeof(digest), 0), "BCryptFinishHash");

    std::string text;
    for (const unsigned char byte : digest) {
        char hex[3];
        // Three bytes hold two digits and the terminator. Byte 0x0a writes "0a", so the 32 bytes
        // give 64 characters.
        std::snprintf(hex, sizeof(hex), "%02x", byte);
        text += hex;
    }
    return text;
}

} // namespace System
