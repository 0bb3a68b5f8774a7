// The work of a deferred save: one engine operation (SalvarCliente, SalvarNotaInteira ...) that
// owns its transaction, runs when the save timer fires and throws its failure.
#pragma once

#include <functional>

using DeferredSave = std::function<void()>;
