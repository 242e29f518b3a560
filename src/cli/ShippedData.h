#pragma once
// The reference rows a new survey database ships with, from the compiled-in data.

#include "store/ShippedDatabase.h"

namespace lirra::cli {

store::ShippedReferenceData shippedReferenceData();

} // namespace lirra::cli
