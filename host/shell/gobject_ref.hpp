#pragma once

// Owning handles for GLib-style reference-counted objects, so every GObject, boxed WebKit type
// and GError in the shell is released on every path.

#include <glib-object.h>

#include <memory>
#include <utility>

namespace verbolt::shell {

struct GObjectTraits {
  static void ref(gpointer object) { g_object_ref(object); }
  static void unref(gpointer object) { g_object_unref(object); }
};

// A counted reference: copying takes another reference, destruction drops one.
template <typename T, typename Traits = GObjectTraits>
class Ref {
 public:
  Ref() = default;

  // Takes over a reference the caller already owns ("transfer full" results).
  static Ref adopt(T* object) {
    Ref ref;
    ref.object_ = object;
    return ref;
  }
  // Takes a new reference on an object borrowed from somewhere else ("transfer none").
  static Ref retain(T* object) {
    if (object != nullptr) Traits::ref(object);
    return adopt(object);
  }

  Ref(const Ref& other) : object_(other.object_) {
    if (object_ != nullptr) Traits::ref(object_);
  }
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Ref() {
    if (object_ != nullptr) Traits::unref(object_);
  }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

template <typename T>
using GObjectRef = Ref<T, GObjectTraits>;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GUriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, GUriUnref>;

struct GBytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using BytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

// A signal handler that is disconnected when this object goes away. It keeps a reference on the
// instance so the disconnect never touches freed memory.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, const char* signal, GCallback callback, gpointer data)
      : instance_(GObjectRef<GObject>::retain(G_OBJECT(instance))),
        id_(g_signal_connect(instance, signal, callback, data)) {}

  SignalConnection(SignalConnection&& other) noexcept
      : instance_(std::move(other.instance_)), id_(std::exchange(other.id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      instance_ = std::move(other.instance_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection() { disconnect(); }

 private:
  void disconnect() {
    if (id_ != 0 && instance_ && g_signal_handler_is_connected(instance_.get(), id_)) {
      g_signal_handler_disconnect(instance_.get(), id_);
    }
    id_ = 0;
  }

  GObjectRef<GObject> instance_;
  gulong id_ = 0;
};

}  // namespace verbolt::shell
