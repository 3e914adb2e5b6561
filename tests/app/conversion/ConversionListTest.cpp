#include "ConversionTestEnvironment.h"

namespace {

[[maybe_unused]] const ::testing::Environment* const conversionEnvironment =
    ::testing::AddGlobalTestEnvironment(new ConversionTestEnvironment);

}  // namespace
