// One QCoreApplication for the tests of the sound on Qt's event loop: the
// program's loop, without a window, which the sound needs no more of.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
