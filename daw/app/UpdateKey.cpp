// The update key: the Ed25519 public key whose signatures over a feed entry's build number
// and digest let this program install that build. It comes from the build's configuration
// (QUORVEL_UPDATE_PUBLIC_KEY, 64 hexadecimal digits); a build without one installs nothing.
#include "Updater.h"

#include <openssl/evp.h>

#include <mutex>

#ifndef QUORVEL_UPDATE_PUBLIC_KEY
 #define QUORVEL_UPDATE_PUBLIC_KEY ""
#endif

namespace qupdate
{

namespace
{
    /** 64 hexadecimal digits as 32 bytes; empty for anything else. */
    juce::MemoryBlock keyFromHex (const juce::String& hex)
    {
        auto text = hex.trim();

        if (text.length() != 64 || ! text.containsOnly ("0123456789abcdefABCDEF"))
            return {};

        juce::MemoryBlock bytes;
        bytes.loadFromHexString (text);
        return bytes.getSize() == 32 ? bytes : juce::MemoryBlock();
    }

    std::mutex keyLock;
    bool keyReplaced = false;
    juce::MemoryBlock replacedKey;

    juce::MemoryBlock updateKey()
    {
        std::lock_guard<std::mutex> lock (keyLock);

        if (keyReplaced)
            return replacedKey;

        static const auto builtIn = keyFromHex (QUORVEL_UPDATE_PUBLIC_KEY);
        return builtIn;
    }
}

namespace testing
{
    /** Replaces the built-in update key (32 bytes; empty for none). Tests only. */
    void setUpdatePublicKey (const juce::MemoryBlock& key)
    {
        std::lock_guard<std::mutex> lock (keyLock);
        keyReplaced = true;
        replacedKey = key;
    }

    /** Back to the key the build carries. */
    void restoreBuiltInUpdateKey()
    {
        std::lock_guard<std::mutex> lock (keyLock);
        keyReplaced = false;
        replacedKey.reset();
    }
}

juce::String ownTeamId()
{
    auto key = updateKey();

    if (key.getSize() != 32)
        return {};

    return juce::SHA256 (key.getData(), key.getSize()).toHexString().substring (0, 10).toUpperCase();
}

juce::String expectedTeamIdForUpdate()
{
    return ownTeamId();
}

juce::String signedText (juce::int64 build, const juce::String& sha256)
{
    return "quorvel-daw\n" + juce::String (build) + "\n" + sha256.trim().toLowerCase() + "\n";
}

bool signatureVerifies (const Info& info)
{
    auto key = updateKey();
    auto hex = info.signature.trim();

    if (key.getSize() != 32 || hex.length() != 128 || ! hex.containsOnly ("0123456789abcdefABCDEF"))
        return false;

    juce::MemoryBlock signature;
    signature.loadFromHexString (hex);

    if (signature.getSize() != 64)
        return false;

    auto* pkey = EVP_PKEY_new_raw_public_key (EVP_PKEY_ED25519, nullptr,
                                              static_cast<const unsigned char*> (key.getData()), key.getSize());
    if (pkey == nullptr)
        return false;

    auto message = signedText (info.build, info.sha256).toStdString();
    bool ok = false;

    if (auto* ctx = EVP_MD_CTX_new())
    {
        ok = EVP_DigestVerifyInit (ctx, nullptr, nullptr, nullptr, pkey) == 1
          && EVP_DigestVerify (ctx, static_cast<const unsigned char*> (signature.getData()), signature.getSize(),
                               reinterpret_cast<const unsigned char*> (message.data()), message.size()) == 1;
        EVP_MD_CTX_free (ctx);
    }

    EVP_PKEY_free (pkey);
    return ok;
}

} // namespace qupdate
