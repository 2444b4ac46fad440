#!/usr/bin/env bash
# Shows that tools/check-layers.sh fails on each fault it is there for: it runs the check on a
# copy of the tree with one fault added at a time and expects the failure and its message, and
# expects a pass for the copy as it is and for look-alikes that are no fault.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/tools"
cp tools/check-layers.sh "$tree/tools/"
cp DEVELOPERS.md "$tree/"
failed=0

# check NAME EXPECTED FILE CONTENT [FILE CONTENT]...: adds the files, runs the check, removes them.
# EXPECTED is a text the check's errors must hold, or "pass".
check() {
    local name=$1 expected=$2
    shift 2
    rm -rf "$tree/src"
    cp -r src "$tree/src"
    while [ $# -gt 0 ]; do
        mkdir -p "$(dirname "$tree/src/$1")"
        printf '%s\n' "$2" >>"$tree/src/$1"
        shift 2
    done
    local output status=0
    output=$("$tree/tools/check-layers.sh" 2>&1) || status=$?
    if [ "$expected" = pass ]; then
        [ "$status" -eq 0 ] && return 0
        echo "check-layers-test: $name: the check failed: $output" >&2
    elif [ "$status" -eq 0 ]; then
        echo "check-layers-test: $name: the check passed" >&2
    elif [[ "$output" != *"$expected"* ]]; then
        echo "check-layers-test: $name: the check failed without \"$expected\": $output" >&2
    else
        return 0
    fi
    failed=1
}

check 'the tree as it is' pass
check 'an upward include' 'src/system/LayerProbe.h:1 includes edit/Scene.h, which is above it' \
    system/LayerProbe.h '#include "edit/Scene.h"'
check 'an upward forward declaration' 'src/cache/LayerProbe.h:2 declares Edit::EditService' \
    cache/LayerProbe.h $'namespace Edit {\nclass EditService;\n}'
check 'an upward function declaration' 'src/edit/LayerProbe.h:5 declares Component::addClipboardMenuItems' \
    edit/LayerProbe.h $'namespace Window {\nclass BaseMenu;\n}\nnamespace Component {\nvoid addClipboardMenuItems(Window::BaseMenu& menu);\n}'
check 'a member named like an upper function' pass \
    cache/LayerProbe.h $'namespace Cache {\nclass LayerProbe {\n    void addClipboardMenuItems();\n};\n}'
check 'an upward include in the UI' 'src/window/LayerProbe.cpp:1 includes dialog/ErrorDialog.h, which is above it' \
    window/LayerProbe.cpp '#include "dialog/ErrorDialog.h"'
check 'a cycle within a UI row' 'the UI folders component/log component/status include each other in a cycle' \
    component/log/LayerProbe.h '#include "component/status/StatusComponent.h"' \
    component/status/LayerProbe.h '#include "component/log/LogComponent.h"'
check 'a hand-written install point' 'src/cache/LayerProbe.cpp:3 holds an install point by hand' \
    cache/LayerProbe.cpp $'#include <functional>\nnamespace Cache {\nstatic std::function<void()> probeHook;\n}'
check 'a function-local installed pointer' 'src/edit/LayerProbe.cpp:3 holds an install point by hand' \
    edit/LayerProbe.cpp $'namespace Edit {\nstruct Probe;\nProbe*& probe() { static Probe* installed = nullptr; return installed; }\n}'
check 'a seam and a function member' pass \
    cache/LayerProbe.h $'#include "system/Seam.h"\n#include <functional>\nnamespace Cache {\nstruct Probe { std::function<void()> hook; static System::Seam<Probe*>& seam(); };\n}'
check 'an effect calling the GPU context' 'src/effect/builtin/LayerProbe.cpp:3 reaches the GPU context (.context)' \
    effect/builtin/LayerProbe.cpp $'#include "media/Direct3DService.h"\nvoid layerProbe()\n{ System::Singleton<Media::Direct3DService>::get().context->flush(); }'
check 'an effect including the GPU context' 'src/effect/LayerProbe.h:1 reaches the GPU context (#include "gpu/Context.h")' \
    effect/LayerProbe.h '#include "gpu/Context.h"'
check 'a render context in an effect' pass \
    effect/LayerProbe.cpp $'// the GPU context (Gpu::Context) is named in a comment only\nvoid layerProbe(Render::RenderContext* context) { context->scene = nullptr; }'
check 'a service read through its instance' 'src/edit/LayerProbe.cpp:2 reads Singleton<...>::instance' \
    edit/LayerProbe.cpp $'#include "system/Singleton.h"\nint* probe = System::Singleton<int>::instance;'
check 'a service read through its instance over two lines' 'src/edit/LayerProbe.cpp:1 reads Singleton<...>::instance' \
    edit/LayerProbe.cpp $'auto& probe = *System::Singleton<std::vector<int>>\n    ::instance;'
check 'a static Get() accessor' 'src/media/LayerProbe.h:3 declares a static Get() accessor' \
    media/LayerProbe.h $'namespace Media {\nclass LayerProbe {\n    static LayerProbe& Get();\n};\n}'
check 'the one read form and its own place' pass \
    edit/LayerProbe.cpp $'int& probe = System::Singleton<int>::get(); // not Singleton<int>::instance\nauto* found = System::Singleton<int>::find();\nauto text = "Singleton<int>::instance";' \
    system/LayerProbe.h $'template <typename T> T* probe() { return Singleton<T>::instance; }'
check 'a folder in no row' 'src/newfolder is in no row of the layer table' newfolder/LayerProbe.h '#pragma once'
exit $failed
