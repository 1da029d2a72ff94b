#include "media_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <map>
#include <mutex>

namespace voradoriva::ui::pages {

media::Backend* load_media_module(const QString& directory, std::string& error)
{
    static std::mutex mutex;
    static std::map<QString, media::Backend*> loaded;
    std::lock_guard lock(mutex);
    if (auto it = loaded.find(directory); it != loaded.end())
        return it->second;

    // Always by full path: a module of the same name elsewhere on the search
    // path is never picked up. QLibrary adds the platform's prefix and suffix.
    QLibrary library(QDir(directory).absoluteFilePath(QStringLiteral("voradoriva_media")));
    if (!library.load()) {
        error = "the audio/video module could not be loaded: " + library.errorString().toStdString();
        return nullptr;
    }
    auto entry = reinterpret_cast<media::ModuleEntry>(library.resolve(media::MODULE_ENTRY_POINT));
    media::Backend* backend = entry ? entry(media::MODULE_INTERFACE_VERSION) : nullptr;
    if (!backend) {
        error = entry ? "the audio/video module " + library.fileName().toStdString() +
                            " was built for another version of VoradoRiva"
                      : "the audio/video module " + library.fileName().toStdString() + " has no entry point";
        library.unload();
        return nullptr;
    }
    // The QLibrary object goes; the module stays loaded for good.
    loaded.emplace(directory, backend);
    return backend;
}

QString media_module_directory() { return QCoreApplication::applicationDirPath(); }

}  // namespace voradoriva::ui::pages
