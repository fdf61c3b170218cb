#include "../CredentialStore.h"

#import <Foundation/Foundation.h>
#import <Security/Security.h>

//==============================================================================
/*
    The token lives in one generic password item of the user's login keychain. Every query
    refuses to show an authentication dialog, so a locked keychain answers "unavailable" at once
    instead of waiting for the user.
*/
namespace
{
    NSString* const serviceName = @"com.tonvale.Tonvale";
    NSString* const accountName = @"access-token";

    using Outcome = CredentialBackend::Outcome;

    NSMutableDictionary* baseQuery()
    {
        return [NSMutableDictionary dictionaryWithDictionary: @{
            (__bridge id) kSecClass:       (__bridge id) kSecClassGenericPassword,
            (__bridge id) kSecAttrService: serviceName,
            (__bridge id) kSecAttrAccount: accountName
        }];
    }

    void refuseInteraction (NSMutableDictionary* query)
    {
        query[(__bridge id) kSecUseAuthenticationUI] = (__bridge id) kSecUseAuthenticationUIFail;
    }

    Outcome outcomeFor (OSStatus status)
    {
        if (status == errSecSuccess)        return Outcome::ok;
        if (status == errSecItemNotFound)   return Outcome::notFound;
        return Outcome::unavailable;
    }

    class KeychainBackend final : public CredentialBackend
    {
    public:
        Outcome lookup (juce::String& token) override
        {
            @autoreleasepool
            {
                auto* query = baseQuery();
                refuseInteraction (query);
                query[(__bridge id) kSecReturnData] = @YES;
                query[(__bridge id) kSecMatchLimit] = (__bridge id) kSecMatchLimitOne;

                CFTypeRef result = nullptr;
                const auto status = SecItemCopyMatching ((__bridge CFDictionaryRef) query, &result);

                if (status != errSecSuccess)
                    return outcomeFor (status);

                auto* data = (__bridge NSData*) result;
                token = juce::String::fromUTF8 (static_cast<const char*> (data.bytes), (int) data.length);
                CFRelease (result);
                return Outcome::ok;
            }
        }

        Outcome save (const juce::String& newToken) override
        {
            @autoreleasepool
            {
                auto* data = [NSData dataWithBytes: newToken.toRawUTF8()
                                            length: newToken.getNumBytesAsUTF8()];

                auto* query = baseQuery();
                refuseInteraction (query);

                const auto updateStatus = SecItemUpdate ((__bridge CFDictionaryRef) query,
                                                         (__bridge CFDictionaryRef) @{ (__bridge id) kSecValueData: data });

                if (updateStatus != errSecItemNotFound)
                    return outcomeFor (updateStatus);

                auto* item = baseQuery();
                item[(__bridge id) kSecValueData] = data;
                return outcomeFor (SecItemAdd ((__bridge CFDictionaryRef) item, nullptr));
            }
        }

        Outcome remove() override
        {
            @autoreleasepool
            {
                auto* query = baseQuery();
                refuseInteraction (query);

                const auto outcome = outcomeFor (SecItemDelete ((__bridge CFDictionaryRef) query));
                return outcome == Outcome::notFound ? Outcome::ok : outcome;
            }
        }
    };
}

std::unique_ptr<CredentialBackend> createPlatformCredentialBackend()
{
    return std::make_unique<KeychainBackend>();
}
