// The module's one export and the interface object it answers.
#include "component/module_values.h"
#include "component/service_records.h"
#include "settings/integer_setting.h"

namespace {

class AdlibComponentInterface final : public ComponentInterface {
 public:
  int32_t Revision() override { return 35; }
  ServiceFactory* FirstService() override { return ServiceListHead(); }
  // The leading :: picks the free function; without it the member would call itself without end.
  void CollectSettings(ByteSink* sink) override { ::CollectSettings(sink); }
  void RestoreSettings(const void* bytes, uint32_t count) override {
    ::RestoreSettings(bytes, count);
  }
  void Reserved() override {}
  // The first text is ignored; the label is copied, so the host's buffer need not outlive the
  // call.
  void SetHostTexts(const char*, const char* label) override { SetComponentLabel(label); }
  void SetHostFlag(uint8_t) override {}
};

AdlibComponentInterface component_interface;

}  // namespace

extern "C" OPALSONG_EXPORT ComponentInterface* foobar2000_get_interface(HostServices* services,
                                                                 HINSTANCE instance) {
  // Both values are stored before the interface is answered, so calls made through it already find
  // them.
  StoreModuleInstance(instance);
  StoreHostServices(services);
  return &component_interface;
}
