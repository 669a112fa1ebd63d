#include "media/mpv_library.h"

#include "api/logger.h"

#include <QLibrary>

#include <mpv/client.h>
#include <mpv/render.h>

namespace zv {

namespace {

struct MpvFunctions {
    decltype(&::mpv_create) create = nullptr;
    decltype(&::mpv_initialize) initialize = nullptr;
    decltype(&::mpv_terminate_destroy) terminateDestroy = nullptr;
    decltype(&::mpv_error_string) errorString = nullptr;
    decltype(&::mpv_set_option_string) setOptionString = nullptr;
    decltype(&::mpv_set_property_string) setPropertyString = nullptr;
    decltype(&::mpv_set_property_async) setPropertyAsync = nullptr;
    decltype(&::mpv_get_property) getProperty = nullptr;
    decltype(&::mpv_observe_property) observeProperty = nullptr;
    decltype(&::mpv_command) command = nullptr;
    decltype(&::mpv_command_async) commandAsync = nullptr;
    decltype(&::mpv_wait_event) waitEvent = nullptr;
    decltype(&::mpv_set_wakeup_callback) setWakeupCallback = nullptr;
    decltype(&::mpv_hook_add) hookAdd = nullptr;
    decltype(&::mpv_hook_continue) hookContinue = nullptr;
    decltype(&::mpv_render_context_create) renderContextCreate = nullptr;
    decltype(&::mpv_render_context_free) renderContextFree = nullptr;
    decltype(&::mpv_render_context_render) renderContextRender = nullptr;
    decltype(&::mpv_render_context_update) renderContextUpdate = nullptr;
    decltype(&::mpv_render_context_set_update_callback) renderContextSetUpdateCallback = nullptr;
    QString error;
};

template <typename Function>
bool resolve(QLibrary &library, const char *name, Function &into) {
    into = reinterpret_cast<Function>(library.resolve(name));
    return into != nullptr;
}

MpvFunctions load() {
    MpvFunctions f;
    // The library stays loaded to the end of the process (QLibrary never unloads by itself).
    QLibrary library;
    for (const int version : {2, 1}) {
        library.setFileNameAndVersion(QStringLiteral("mpv"), version);
        if (library.load()) {
            break;
        }
    }
    if (!library.isLoaded()) {
        f.error = library.errorString();
        Logger::instance().warning(QStringLiteral("Unable to load the playback library"), f.error);
        return f;
    }
    const bool all = resolve(library, "mpv_create", f.create) &&
                     resolve(library, "mpv_initialize", f.initialize) &&
                     resolve(library, "mpv_terminate_destroy", f.terminateDestroy) &&
                     resolve(library, "mpv_error_string", f.errorString) &&
                     resolve(library, "mpv_set_option_string", f.setOptionString) &&
                     resolve(library, "mpv_set_property_string", f.setPropertyString) &&
                     resolve(library, "mpv_set_property_async", f.setPropertyAsync) &&
                     resolve(library, "mpv_get_property", f.getProperty) &&
                     resolve(library, "mpv_observe_property", f.observeProperty) &&
                     resolve(library, "mpv_command", f.command) &&
                     resolve(library, "mpv_command_async", f.commandAsync) &&
                     resolve(library, "mpv_wait_event", f.waitEvent) &&
                     resolve(library, "mpv_set_wakeup_callback", f.setWakeupCallback) &&
                     resolve(library, "mpv_hook_add", f.hookAdd) &&
                     resolve(library, "mpv_hook_continue", f.hookContinue) &&
                     resolve(library, "mpv_render_context_create", f.renderContextCreate) &&
                     resolve(library, "mpv_render_context_free", f.renderContextFree) &&
                     resolve(library, "mpv_render_context_render", f.renderContextRender) &&
                     resolve(library, "mpv_render_context_update", f.renderContextUpdate) &&
                     resolve(library, "mpv_render_context_set_update_callback",
                             f.renderContextSetUpdateCallback);
    if (!all) {
        MpvFunctions none;
        none.error = QStringLiteral("%1 lacks a function the app needs").arg(library.fileName());
        Logger::instance().warning(QStringLiteral("Unable to load the playback library"),
                                   none.error);
        return none;
    }
    return f;
}

const MpvFunctions &functions() {
    static const MpvFunctions loaded = load();
    return loaded;
}

} // namespace

bool MpvLibrary::isAvailable() {
    return functions().create != nullptr;
}

QString MpvLibrary::loadError() {
    return functions().error;
}

} // namespace zv

// Every handle comes from mpv_create, which gives none without the library: the other calls
// only run with the library loaded.
using zv::functions;

mpv_handle *mpv_create(void) {
    const auto create = functions().create;
    return create ? create() : nullptr;
}

int mpv_initialize(mpv_handle *ctx) {
    return functions().initialize(ctx);
}

void mpv_terminate_destroy(mpv_handle *ctx) {
    functions().terminateDestroy(ctx);
}

const char *mpv_error_string(int error) {
    const auto errorString = functions().errorString;
    return errorString ? errorString(error) : "the playback library is not available";
}

int mpv_set_option_string(mpv_handle *ctx, const char *name, const char *data) {
    return functions().setOptionString(ctx, name, data);
}

int mpv_set_property_string(mpv_handle *ctx, const char *name, const char *data) {
    return functions().setPropertyString(ctx, name, data);
}

int mpv_set_property_async(mpv_handle *ctx, uint64_t reply_userdata, const char *name,
                           mpv_format format, void *data) {
    return functions().setPropertyAsync(ctx, reply_userdata, name, format, data);
}

int mpv_get_property(mpv_handle *ctx, const char *name, mpv_format format, void *data) {
    return functions().getProperty(ctx, name, format, data);
}

int mpv_observe_property(mpv_handle *mpv, uint64_t reply_userdata, const char *name,
                         mpv_format format) {
    return functions().observeProperty(mpv, reply_userdata, name, format);
}

int mpv_command(mpv_handle *ctx, const char **args) {
    return functions().command(ctx, args);
}

int mpv_command_async(mpv_handle *ctx, uint64_t reply_userdata, const char **args) {
    return functions().commandAsync(ctx, reply_userdata, args);
}

mpv_event *mpv_wait_event(mpv_handle *ctx, double timeout) {
    return functions().waitEvent(ctx, timeout);
}

void mpv_set_wakeup_callback(mpv_handle *ctx, void (*cb)(void *d), void *d) {
    functions().setWakeupCallback(ctx, cb, d);
}

int mpv_hook_add(mpv_handle *ctx, uint64_t reply_userdata, const char *name, int priority) {
    return functions().hookAdd(ctx, reply_userdata, name, priority);
}

int mpv_hook_continue(mpv_handle *ctx, uint64_t id) {
    return functions().hookContinue(ctx, id);
}

int mpv_render_context_create(mpv_render_context **res, mpv_handle *mpv, mpv_render_param *params) {
    return functions().renderContextCreate(res, mpv, params);
}

void mpv_render_context_free(mpv_render_context *ctx) {
    functions().renderContextFree(ctx);
}

int mpv_render_context_render(mpv_render_context *ctx, mpv_render_param *params) {
    return functions().renderContextRender(ctx, params);
}

uint64_t mpv_render_context_update(mpv_render_context *ctx) {
    return functions().renderContextUpdate(ctx);
}

void mpv_render_context_set_update_callback(mpv_render_context *ctx, mpv_render_update_fn callback,
                                            void *callback_ctx) {
    functions().renderContextSetUpdateCallback(ctx, callback, callback_ctx);
}
