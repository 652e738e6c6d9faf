// Saves a profile file for another process's tests of interrupted saves. Loads the file given
// first, with the password given second, stores a large "SavedState" and saves:
//   stop   the save pauses once the new text is written and before it takes the old file's
//          place: prints "written" and waits to be killed;
//   once   saves and prints "saved";
//   loop   saves again and again with alternating content, until killed.
#include "core/atomicfilewriter.h"
#include "profiles/profilesettings.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

QByteArray state(char letter)
{
    return QByteArray(4 * 1024 * 1024, letter);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    ProfileSettings store(QString::fromLocal8Bit(argv[1]));
    store.setPassword(QString::fromLocal8Bit(argv[2]));
    if (!store.load()) {
        std::printf("refused\n");
        return 3;
    }
    const char *mode = argv[3];
    if (std::strcmp(mode, "stop") == 0) {
        AtomicFileWriter::setBeforeCommitHook([](const QString &) {
            std::printf("written\n");
            std::fflush(stdout);
            for (;;)
                ::pause();
        });
    }
    if (std::strcmp(mode, "loop") == 0) {
        std::printf("looping\n");
        std::fflush(stdout);
        for (int i = 0;; ++i) {
            store.setValue(ProfileSettings::SavedState, state(i % 2 ? 'b' : 'a'));
            store.save();
        }
    }
    store.setValue(ProfileSettings::SavedState, state('n'));
    const bool saved = store.save();
    std::printf("%s\n", saved ? "saved" : "failed");
    std::fflush(stdout);
    return saved ? 0 : 1;
}
