// The module's exports, bound by name by the host.
#include "CompanyData.h"

#define QEN_EXPORT extern "C" __attribute__((visibility("default")))

// The host hands over the address of its variable that holds the company record.
QEN_EXPORT void SetCompanyData(qen::TCompanyRecord** record) { qen::ApplyCompanyData(record ? *record : nullptr); }

QEN_EXPORT void ExitDLL() { qen::CloseCompanyDatabase(); }
