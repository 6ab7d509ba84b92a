// Test programs run with a Qt application object so that resources, SQL drivers and (in the window
// tests) widgets work as in the host.
#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

#include "Edition.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A run of the tests under the earlier edition, as its host would start the module.
    bool known = false;
    qen::SetEdition(qen::ParseEdition(qEnvironmentVariable("QEN_TEST_EDITION", QStringLiteral("later")), &known));
    if (!known) {
        std::fprintf(stderr, "QEN_TEST_EDITION is neither \"later\" nor \"earlier\".\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
