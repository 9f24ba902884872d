#pragma once
#include "FrameFixture.h"

namespace frametest {

// The module loaded into the test program as into a host: main procedure,
// then the hand-over of the host's connection; LibExit at the end.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Rows of a session table as "name=c_value;..." in n_value order.
    QString SessionRows(db::Connection &c);
    std::unique_ptr<db::Connection> host;
};

} // namespace frametest
