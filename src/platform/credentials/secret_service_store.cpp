/*
 * Maps the Store onto the desktop Secret Service through libsecret's blocking calls. Each
 * operation builds a Deadline whose timer thread cancels a GCancellable once the time limit
 * passes. It then connects, searches by service and username, and reads, replaces, creates or
 * clears the item. Every failure goes through describe, which reports a timeout first and
 * otherwise sorts the GError by step, domain and code into the texts of descriptions.h. GErrorPtr
 * and HashTable free errors and attribute tables on every return path, while service and item
 * references are released by hand.
 */
#include "platform/credentials/secret_service_store.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gio/gio.h>
#include <libsecret/secret.h>

#include "platform/credentials/descriptions.h"

namespace platform::credentials {
namespace {

// xdg:schema is not matched, so items with these attributes written by
// other tools are found too.
const SecretSchema kSchema = {
    "org.freedesktop.Secret.Generic",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// Frees the GError that a call stored into error when the holder leaves scope.
struct GErrorPtr {
  GError* error = nullptr;
  ~GErrorPtr() {
    if (error) g_error_free(error);
  }
};

// Drops the table on scope exit; it was made without free functions, so its keys and values are
// borrowed.
struct HashTable {
  GHashTable* table;
  ~HashTable() { g_hash_table_unref(table); }
};

// Attributes that find an entry's item.
HashTable lookup_attributes(const EntryName& name) {
  // Values point into name's strings, so name must outlive the table.
  GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>(name.service.c_str()));
  g_hash_table_insert(table, const_cast<char*>("username"), const_cast<char*>(name.user.c_str()));
  return {table};
}

// A cancellable that is cancelled when the time limit passes first.
class Deadline {
 public:
  // The timer waits for done_ up to the limit; if it has not been set by then, the timer marks
  // expired_ and cancels, which makes the pending sync call return.
  explicit Deadline(std::chrono::milliseconds limit) : cancellable_(g_cancellable_new()) {
    timer_ = std::thread([this, limit] {
      std::unique_lock lock(mutex_);
      if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
        expired_ = true;
        g_cancellable_cancel(cancellable_);
      }
    });
  }
  // done_ is set under the lock before the notify so the timer cannot miss it; the join is needed
  // because the thread uses this.
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    timer_.join();
    g_object_unref(cancellable_);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  GCancellable* cancellable() const { return cancellable_; }
  // Read under the lock because the timer thread writes it.
  bool expired() {
    std::lock_guard lock(mutex_);
    return expired_;
  }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  bool expired_ = false;
  std::thread timer_;
};

// Declared ahead because the class's methods below call them.
bool unreachable(GQuark domain, int code);
bool vanished(GQuark domain, int code);

class SecretServiceStore final : public Store {
 public:
  explicit SecretServiceStore(std::chrono::milliseconds limit) : limit_(limit) {}

  Outcome<std::optional<std::string>> read(const EntryName& name) override {
    // One deadline covers connect, search and read together, not each step on its own.
    Deadline deadline(limit_);
    auto service = connect(deadline);
    if (!service) return fail(std::move(service.error()));
    auto item = find_item(*service, name, deadline, true);
    // The service is released once the search is done; the item it returned is not tied to this
    // reference.
    g_object_unref(*service);
    if (!item) return fail(std::move(item.error()));
    if (!*item) return std::optional<std::string>();
    // The search loaded secrets, so null here means the item stayed locked.
    SecretValue* value = secret_item_get_secret(*item);
    g_object_unref(*item);
    if (!value) return fail(no_storage_access("the item is locked"));
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // Bytes are copied as they are; checking the text is left to read_text.
    std::string text(bytes, length);
    secret_value_unref(value);
    return std::optional<std::string>(std::move(text));
  }

  Outcome<void> write(const EntryName& name, std::string_view text) override {
    Deadline deadline(limit_);
    auto service = connect(deadline);
    if (!service) return fail(std::move(service.error()));
    // Only whether the item exists matters here, so its secret is not loaded.
    auto item = find_item(*service, name, deadline, false);
    if (!item) {
      g_object_unref(*service);
      return fail(std::move(item.error()));
    }
    SecretValue* value = secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain");
    GErrorPtr error;
    bool ok;
    SecretStep step;
    // step records which call ran so that describe can name a vanished item as no match only for
    // Replace.
    if (*item) {
      // Only the secret changes; label and attributes stay as they are.
      step = SecretStep::Replace;
      ok = secret_item_set_secret_sync(*item, value, deadline.cancellable(), &error.error);
      g_object_unref(*item);
    } else {
      step = SecretStep::Create;
      // target must outlive the store call because the table borrows its buffer; it serves as the
      // item's label and its "target" attribute.
      const std::string target = target_name(name);
      HashTable attributes = lookup_attributes(name);
      g_hash_table_insert(attributes.table, const_cast<char*>("target"), const_cast<char*>(target.c_str()));
      ok = secret_service_store_sync(*service, &kSchema, attributes.table, SECRET_COLLECTION_DEFAULT,
                                     target.c_str(), value, deadline.cancellable(), &error.error);
    }
    secret_value_unref(value);
    g_object_unref(*service);
    if (!ok) return fail(describe(step, error.error, deadline));
    return {};
  }

  Outcome<void> remove(const EntryName& name) override {
    Deadline deadline(limit_);
    auto service = connect(deadline);
    if (!service) return fail(std::move(service.error()));
    HashTable attributes = lookup_attributes(name);
    GErrorPtr error;
    // FALSE without an error means there was nothing to delete.
    secret_service_clear_sync(*service, &kSchema, attributes.table, deadline.cancellable(), &error.error);
    g_object_unref(*service);
    // An item that vanished meanwhile is deleted as well.
    if (error.error && !vanished(error.error->domain, error.error->code)) {
      return fail(describe(SecretStep::Delete, error.error, deadline));
    }
    return {};
  }

 private:
  Outcome<SecretService*> connect(Deadline& deadline) {
    GErrorPtr error;
    SecretService* service =
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, deadline.cancellable(), &error.error);
    // A null service always fails as Connect, so describe reports it as no storage access.
    if (!service) return fail(describe(SecretStep::Connect, error.error, deadline));
    return service;
  }

  // The first item of the entry, unlocked, or none.
  Outcome<SecretItem*> find_item(SecretService* service, const EntryName& name, Deadline& deadline,
                                 bool load_secret) {
    HashTable attributes = lookup_attributes(name);
    GErrorPtr error;
    // SECRET_SEARCH_UNLOCK asks the service to unlock matches, which may wait on a prompt until
    // the deadline.
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK |
                                                      (load_secret ? SECRET_SEARCH_LOAD_SECRETS : 0));
    GList* items =
        secret_service_search_sync(service, &kSchema, attributes.table, flags, deadline.cancellable(), &error.error);
    // An empty list with no error just means no match.
    if (error.error) return fail(describe(SecretStep::Search, error.error, deadline));
    // The first match is referenced before the list and its other items are freed.
    SecretItem* first = items ? static_cast<SecretItem*>(g_object_ref(items->data)) : nullptr;
    g_list_free_full(items, g_object_unref);
    // The unlock may have been refused, so a match that is still locked fails instead of being
    // used.
    if (first && secret_item_get_locked(first)) {
      g_object_unref(first);
      return fail(no_storage_access("the item is locked"));
    }
    return first;
  }

  std::string describe(SecretStep step, const GError* error, Deadline& deadline) {
    // Checked first, since a cancelled call's own error would only say it was cancelled; with
    // 60000 ms the text ends "within 60000 ms".
    if (deadline.expired()) {
      return no_storage_access("the Secret Service did not answer within " +
                               std::to_string(limit_.count()) + " ms");
    }
    if (!error) return platform_failure("the Secret Service gave no reason");
    return describe_secret_error(step, error->domain, error->code, error->message ? error->message : "");
  }

  std::chrono::milliseconds limit_;
};

// True for errors showing the service or bus could not be reached, answered or started, or refused
// access, including timeouts and cancellation.
bool unreachable(GQuark domain, int code) {
  if (domain == G_IO_ERROR) {
    switch (code) {
      case G_IO_ERROR_NOT_FOUND:
      case G_IO_ERROR_CONNECTION_REFUSED:
      case G_IO_ERROR_CLOSED:
      case G_IO_ERROR_CONNECTION_CLOSED:
      case G_IO_ERROR_NOT_CONNECTED:
      case G_IO_ERROR_TIMED_OUT:
      case G_IO_ERROR_CANCELLED:
      case G_IO_ERROR_PERMISSION_DENIED:
        return true;
      default:
        return false;
    }
  }
  if (domain == G_DBUS_ERROR) {
    switch (code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_NO_REPLY:
      case G_DBUS_ERROR_TIMEOUT:
      case G_DBUS_ERROR_TIMED_OUT:
      case G_DBUS_ERROR_DISCONNECTED:
      case G_DBUS_ERROR_NO_NETWORK:
      case G_DBUS_ERROR_ACCESS_DENIED:
      case G_DBUS_ERROR_AUTH_FAILED:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_FORK_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
      case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
      case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
      case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
      case G_DBUS_ERROR_SPAWN_FILE_INVALID:
      case G_DBUS_ERROR_SPAWN_NO_MEMORY:
        return true;
      default:
        return false;
    }
  }
  return false;
}

// True when the object addressed over D-Bus no longer exists.
bool vanished(GQuark domain, int code) {
  return (domain == SECRET_ERROR && code == SECRET_ERROR_NO_SUCH_OBJECT) ||
         (domain == G_DBUS_ERROR && (code == G_DBUS_ERROR_UNKNOWN_OBJECT || code == G_DBUS_ERROR_UNKNOWN_METHOD));
}

}  // namespace

std::shared_ptr<Store> make_secret_service_store(std::chrono::milliseconds time_limit) {
  return std::make_shared<SecretServiceStore>(time_limit);
}

// vanished is tested first, then Connect or an unreachable error, then a locked collection;
// anything else is a platform failure. For example, G_IO_ERROR_CANCELLED during Search gives
// "Couldn't access platform storage: " followed by the message.
std::string describe_secret_error(SecretStep step, GQuark domain, int code, std::string_view message) {
  if (vanished(domain, code)) {
    // The item found by the search is gone; for any other step the object
    // missing is the collection.
    if (step == SecretStep::Replace) return std::string(kNoMatchingCredential);
    return no_storage_access(message);
  }
  if (step == SecretStep::Connect || unreachable(domain, code)) return no_storage_access(message);
  if (domain == SECRET_ERROR && code == SECRET_ERROR_IS_LOCKED) return no_storage_access(message);
  return platform_failure(message);
}

}  // namespace platform::credentials
