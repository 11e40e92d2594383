// Linked into a copy of a model test: every routine of that test takes the SSE2 path, which the
// CPU's own choice never takes on a machine with AVX2.
#include <gtest/gtest.h>

#include "common/vector_isa.h"

namespace {

class OnSse2 : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_EQ(tobrix::isa::force(tobrix::isa::Isa::sse2), tobrix::isa::Isa::sse2);
    }
};

const auto* const kOnSse2 = ::testing::AddGlobalTestEnvironment(new OnSse2);

} // namespace
