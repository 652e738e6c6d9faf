// Saves a profile file for another process's tests of interrupted saves. Loads the file given
// first, with the password given second, stores a large "SavedState" and saves:
//   stop   the save pauses once the new text is written and before it takes the old file's
//          place: prints "written" and waits to be killed;
//   once   saves and prints "saved";
//   loop   saves again and again with alternating content, until killed.
// With "keys" third, it stands for a second client adding profiles to a key store instead: the
// first argument is the store, the second a name prefix; it reads the store once, then adds and
// saves one key at a time (names prefix0 to prefix39) and prints "saved" or "failed".
#include "core/atomicfilewriter.h"
#include "profiles/keysfile.h"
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

int addKeys(const QString &path, const QString &prefix)
{
    KeysFile keys(path);
    bool saved = true;
    for (int i = 0; i < 40; ++i) {
        const QString name = prefix + QString::number(i);
        saved = keys.setKey(name, QString(), QStringLiteral("key-") + name) && keys.save() && saved;
    }
    std::printf("%s\n", saved ? "saved" : "failed");
    std::fflush(stdout);
    return saved ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    if (std::strcmp(argv[3], "keys") == 0)
        return addKeys(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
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
