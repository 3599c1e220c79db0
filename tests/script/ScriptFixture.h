#pragma once
// Script effects made the way the registry makes them (template, resource, script text), an
// object around them and a render context, so a test runs a script as a frame render does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/FileName.h"
#include "media/ResourceBuffer.h"
#include "effects/object/OutputEffects.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "render/RenderObject.h"
#include "script/ScriptEffect.h"
#include "script/ScriptPlugin.h"
#include "core/Text.h"

namespace ScriptTest {

// Templates live for the test program, as registered ones do.
inline std::vector<std::shared_ptr<Effect::EffectBase>>& keep() {
    static std::vector<std::shared_ptr<Effect::EffectBase>> list;
    return list;
}

// A template of class T holding the script, and an instance of it as the registry creates one.
template <class T>
std::shared_ptr<T> makeScript(const std::string& text, const char* runtime = nullptr,
                              const std::wstring& name = L"テスト") {
    auto templ = std::make_shared<T>(name.c_str());
    templ->createResource();
    templ->setScript({name, text}, System::FileName::expanded(L"%Script%"), nullptr, runtime);
    auto instance = std::static_pointer_cast<T>(templ->create());
    instance->shareResource(*templ);
    keep().push_back(templ);
    return instance;
}

// An object from frame 100 to 199 on layer 3 with a standard output and the given filter,
// rendered at frame 150.
struct ScriptObject {
    explicit ScriptObject(std::shared_ptr<Effect::EffectBase> filter) {
        object->start = 100;
        object->end = 199;
        object->layer = 2;
        object->effects = {filter, std::make_shared<Effect::VideoOutput>(), filter};
        context.scene = &scene;
        context.layer = 2;
        context.frame = 150;
        context.time = 150;
        context.setObject(object);
        context.targets = std::make_shared<Render::ObjectList>(Render::ObjectList{object});
    }
    Edit::Scene scene{0, 0};
    std::shared_ptr<Edit::Object> object = std::make_shared<Edit::Object>();
    Render::RenderObject context;
};

}  // namespace ScriptTest
