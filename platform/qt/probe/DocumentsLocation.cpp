// Prints the documents folder as Qt finds it, so that the tests can hold the
// folder functions of the headless build to the same answer.
#include <QStandardPaths>

#include <cstdio>

int main()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    std::printf("%s\n", folder.toStdString().c_str());
    return 0;
}
