#include "../CredentialStore.h"

#include <libsecret/secret.h>

#include <chrono>
#include <functional>

//==============================================================================
/*
    The token lives in one item of the Secret Service's default collection.

    Secret Service calls go over D-Bus and can block: a frozen provider holds a call for 25 s,
    and anything that unlocks a collection raises a prompt that waits for a person. So no call
    here ever asks to unlock, and each one runs on a worker thread of its own with a deadline:
    when the deadline passes the call is answered as "unavailable", and the store counts as
    unresponsive until that call answers after all. It is left to go on rather than cancelled,
    because a keyring's first activation can take longer than the deadline.
*/
namespace
{
    const SecretSchema& tokenSchema()
    {
        static const SecretSchema schema {
            "com.tonvale.Tonvale.AccessToken",
            SECRET_SCHEMA_NONE,
            {
                { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
                { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
            },
            0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr
        };

        return schema;
    }

    constexpr const char* accountName = "default";
    constexpr auto callDeadline = std::chrono::milliseconds (1000);

    using Outcome = CredentialBackend::Outcome;

    template <typename GObjectType>
    struct GObjectPtr
    {
        explicit GObjectPtr (GObjectType* o = nullptr) : object (o) {}
        ~GObjectPtr()                       { if (object != nullptr) g_object_unref (object); }
        GObjectPtr (const GObjectPtr&) = delete;
        GObjectPtr& operator= (const GObjectPtr&) = delete;

        GObjectType* get() const            { return object; }
        GObjectType* object;
    };

    struct ErrorPtr
    {
        ~ErrorPtr()                         { if (error != nullptr) g_error_free (error); }
        GError** operator&()                { return &error; }
        bool isSet() const                  { return error != nullptr; }

        GError* error = nullptr;
    };

    struct AttributeTable
    {
        AttributeTable()
            : table (secret_attributes_build (&tokenSchema(), "account", accountName, nullptr))
        {
        }

        ~AttributeTable()                   { g_hash_table_unref (table); }

        GHashTable* table;
    };

    SecretService* getService (SecretServiceFlags flags, GCancellable* cancellable)
    {
        ErrorPtr error;
        auto* service = secret_service_get_sync (flags, cancellable, &error);
        return error.isSet() ? nullptr : service;
    }

    /** The items that hold the token, found without unlocking anything. */
    GList* findTokenItems (SecretService* service, SecretSearchFlags flags, GCancellable* cancellable, bool& failed)
    {
        AttributeTable attributes;
        ErrorPtr error;
        auto* items = secret_service_search_sync (service, &tokenSchema(), attributes.table, flags, cancellable, &error);
        failed = error.isSet();
        return items;
    }

    void freeItems (GList* items)
    {
        g_list_free_full (items, g_object_unref);
    }

    //==============================================================================
    class LibsecretBackend final : public CredentialBackend
    {
    public:
        ~LibsecretBackend() override
        {
            // A call still waiting on the bus ends now, rather than when the bus gives up.
            g_cancellable_cancel (cancellableForCalls->get());
        }

        Outcome lookup (juce::String& token) override
        {
            // The worker may outlive a missed deadline, so it writes into a share of its own.
            auto found = std::make_shared<juce::String>();

            const auto outcome = callWithDeadline ([found] (GCancellable* cancellable)
            {
                GObjectPtr<SecretService> service { getService (SECRET_SERVICE_OPEN_SESSION, cancellable) };

                if (service.get() == nullptr)
                    return Outcome::unavailable;

                bool failed = false;
                auto* items = findTokenItems (service.get(), SECRET_SEARCH_LOAD_SECRETS, cancellable, failed);

                if (failed)
                    return Outcome::unavailable;

                if (items == nullptr)
                    return Outcome::notFound;

                auto result = Outcome::unavailable;

                // A locked item comes back without its secret: reading it would need an unlock
                // prompt, which we never raise.
                if (auto* value = secret_item_get_secret (static_cast<SecretItem*> (items->data)))
                {
                    if (const auto* text = secret_value_get_text (value))
                    {
                        *found = juce::String::fromUTF8 (text);
                        result = Outcome::ok;
                    }

                    secret_value_unref (value);
                }

                freeItems (items);
                return result;
            });

            if (outcome == Outcome::ok)
                token = *found;

            return outcome;
        }

        Outcome save (const juce::String& token) override
        {
            const auto utf8 = token.toStdString();

            return callWithDeadline ([utf8] (GCancellable* cancellable)
            {
                GObjectPtr<SecretService> service { getService (SECRET_SERVICE_OPEN_SESSION, cancellable) };

                if (service.get() == nullptr)
                    return Outcome::unavailable;

                ErrorPtr error;
                GObjectPtr<SecretCollection> collection {
                    secret_collection_for_alias_sync (service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, &error)
                };

                // Without an unlocked default collection, storing would prompt the user to
                // create or unlock one.
                if (error.isSet() || collection.get() == nullptr || secret_collection_get_locked (collection.get()))
                    return Outcome::unavailable;

                AttributeTable attributes;
                auto* value = secret_value_new (utf8.c_str(), -1, "text/plain");
                ErrorPtr createError;
                GObjectPtr<SecretItem> item {
                    secret_item_create_sync (collection.get(), &tokenSchema(), attributes.table, "Tonvale access token",
                                             value, SECRET_ITEM_CREATE_REPLACE, cancellable, &createError)
                };
                secret_value_unref (value);

                return createError.isSet() || item.get() == nullptr ? Outcome::unavailable : Outcome::ok;
            });
        }

        Outcome remove() override
        {
            return callWithDeadline ([] (GCancellable* cancellable)
            {
                GObjectPtr<SecretService> service { getService (SECRET_SERVICE_NONE, cancellable) };

                if (service.get() == nullptr)
                    return Outcome::unavailable;

                bool failed = false;
                auto* items = findTokenItems (service.get(), SECRET_SEARCH_ALL, cancellable, failed);

                if (failed)
                    return Outcome::unavailable;

                auto result = Outcome::ok;

                for (auto* node = items; node != nullptr; node = node->next)
                {
                    auto* item = static_cast<SecretItem*> (node->data);

                    // Deleting a locked item would raise an unlock prompt.
                    if (secret_item_get_locked (item))
                    {
                        result = Outcome::unavailable;
                        continue;
                    }

                    ErrorPtr error;

                    if (! secret_item_delete_sync (item, cancellable, &error))
                        result = Outcome::unavailable;
                }

                freeItems (items);
                return result;
            });
        }

        void setAnsweringAgainCallback (std::function<void()> callback) override
        {
            caller.setAnsweringAgainCallback (std::move (callback));
        }

        bool waitForLateAnswersBeforeQuit() override
        {
            return caller.waitForLateAnswersBeforeQuit();
        }

    private:
        Outcome callWithDeadline (std::function<Outcome (GCancellable*)> exchange)
        {
            return caller.call ([sharedCancellable = cancellableForCalls, exchange = std::move (exchange)]
            {
                return exchange (sharedCancellable->get());
            });
        }

        // Shared with the calls, which may outlive the backend.
        const std::shared_ptr<GObjectPtr<GCancellable>> cancellableForCalls { std::make_shared<GObjectPtr<GCancellable>> (g_cancellable_new()) };
        DeadlineCaller caller { callDeadline };
    };
}

std::unique_ptr<CredentialBackend> createPlatformCredentialBackend()
{
    return std::make_unique<LibsecretBackend>();
}
