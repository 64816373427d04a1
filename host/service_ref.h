// Holding a reference on a service instance for exactly as long as it is needed.
#pragma once

#include <utility>

// Owns one reference on `Service` (anything with ReleaseReference: a host object the
// component looked up or opened, or a component service a host created) and releases it
// when it goes, on every way out of a scope, exceptions included. Move-only.
//
//   ServiceRef<HostFile> file(OpenHostFile(path, 1));   // adopts the reference handed out
//   if (!file) return false;
//   file->Read(buffer, size);                           // released at the end of the scope
template <class Service>
class ServiceRef {
 public:
  ServiceRef() = default;
  // Adopts the reference that `service` (may be null) was handed out with.
  explicit ServiceRef(Service* service) : service_(service) {}
  ServiceRef(ServiceRef&& other) noexcept : service_(other.release()) {}
  ServiceRef& operator=(ServiceRef&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ServiceRef(const ServiceRef&) = delete;
  ServiceRef& operator=(const ServiceRef&) = delete;
  ~ServiceRef() { reset(); }

  Service* get() const { return service_; }
  Service* operator->() const { return service_; }
  Service& operator*() const { return *service_; }
  explicit operator bool() const { return service_ != nullptr; }

  // Releases the held reference, if any, and adopts `service`.
  void reset(Service* service = nullptr) {
    Service* old = std::exchange(service_, service);
    if (old) old->ReleaseReference();
  }
  // Hands the reference on to the caller without releasing it.
  Service* release() { return std::exchange(service_, nullptr); }

 private:
  Service* service_ = nullptr;
};
