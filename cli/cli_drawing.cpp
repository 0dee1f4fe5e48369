#include "cli/cli_drawing.h"

#include <QFile>

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace {

// The module's path from the program's own file, whatever folder the
// program was started from or through which link.
std::filesystem::path ModulePath(std::error_code& failure)
{
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failure);
    if (failure)
        return {};
    return (program.parent_path() / ZELVAR_CLI_DRAWING).lexically_normal();
}

}  // namespace

const TCliDrawing* LoadCliDrawing(QString& error)
{
    std::error_code failure;
    const std::filesystem::path path = ModulePath(failure);
    if (failure) {
        error = QStringLiteral("Cannot find the drawing module beside /proc/self/exe: %1.")
                    .arg(QString::fromStdString(failure.message()));
        return nullptr;
    }
    const QString name = QFile::decodeName(path.c_str());
    // Every symbol bound now, so that a module of another build fails here
    // rather than in the middle of an action.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry = module != nullptr ? reinterpret_cast<decltype(&ZelvarCliDrawing)>(dlsym(module, CliDrawingEntry))
                                         : nullptr;
    if (entry == nullptr) {
        error = QStringLiteral("Cannot load the drawing module %1: %2.").arg(name, QString::fromLocal8Bit(dlerror()));
        return nullptr;
    }
    return entry();
}
