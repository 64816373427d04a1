// The module's service list: a singly linked list through the records' next fields.
#include "component/service_records.h"

namespace {
// Constant-initialised, so records registered during start-up always find it ready.
ServiceFactory* service_list_head = nullptr;
}  // namespace

void RegisterServiceRecord(ServiceFactory* record) {
  record->next = service_list_head;
  service_list_head = record;
}

ServiceFactory* ServiceListHead() { return service_list_head; }
