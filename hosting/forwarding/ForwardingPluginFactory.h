#pragma once

// Free of the framework: compiled into VST3 modules of the harness's own.

#include <pluginterfaces/base/ipluginbase.h>

#include <atomic>

namespace quorvella
{

/** A VST3 class factory that stands in front of another one and passes every call on to it; a
    subclass changes what it needs to. Answers for every version of the factory interface; a call
    of a version the other factory lacks fails with kNotImplemented. Holds a reference to the other
    factory while it lives. */
class ForwardingPluginFactory : public Steinberg::IPluginFactory3
{
public:
    /** Takes over the caller's reference to the other factory. */
    explicit ForwardingPluginFactory (Steinberg::IPluginFactory& forwarded) : plain (forwarded)
    {
        if (plain.queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&second)) != Steinberg::kResultOk)
            second = nullptr;

        if (plain.queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&third)) != Steinberg::kResultOk)
            third = nullptr;
    }

    virtual ~ForwardingPluginFactory()
    {
        if (third != nullptr)
            third->release();

        if (second != nullptr)
            second->release();

        plain.release();
    }

    ForwardingPluginFactory (const ForwardingPluginFactory&) = delete;
    ForwardingPluginFactory& operator= (const ForwardingPluginFactory&) = delete;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        using namespace Steinberg;
        QUERY_INTERFACE (iid, obj, FUnknown::iid, IPluginFactory)
        QUERY_INTERFACE (iid, obj, IPluginFactory::iid, IPluginFactory)
        QUERY_INTERFACE (iid, obj, IPluginFactory2::iid, IPluginFactory2)
        QUERY_INTERFACE (iid, obj, IPluginFactory3::iid, IPluginFactory3)
        *obj = nullptr;
        return kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override  { return ++references; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto left = --references;

        if (left == 0)
            delete this;

        return left;
    }

    Steinberg::tresult PLUGIN_API getFactoryInfo (Steinberg::PFactoryInfo* info) override  { return plain.getFactoryInfo (info); }
    Steinberg::int32 PLUGIN_API countClasses() override                                   { return plain.countClasses(); }

    Steinberg::tresult PLUGIN_API getClassInfo (Steinberg::int32 index, Steinberg::PClassInfo* info) override
    {
        return plain.getClassInfo (index, info);
    }

    Steinberg::tresult PLUGIN_API createInstance (Steinberg::FIDString cid, Steinberg::FIDString iid, void** obj) override
    {
        return plain.createInstance (cid, iid, obj);
    }

    Steinberg::tresult PLUGIN_API getClassInfo2 (Steinberg::int32 index, Steinberg::PClassInfo2* info) override
    {
        return second != nullptr ? second->getClassInfo2 (index, info) : Steinberg::kNotImplemented;
    }

    Steinberg::tresult PLUGIN_API getClassInfoUnicode (Steinberg::int32 index, Steinberg::PClassInfoW* info) override
    {
        return third != nullptr ? third->getClassInfoUnicode (index, info) : Steinberg::kNotImplemented;
    }

    Steinberg::tresult PLUGIN_API setHostContext (Steinberg::FUnknown* context) override
    {
        return third != nullptr ? third->setHostContext (context) : Steinberg::kNotImplemented;
    }

protected:
    Steinberg::IPluginFactory& plain;
    Steinberg::IPluginFactory2* second = nullptr;
    Steinberg::IPluginFactory3* third = nullptr;

private:
    std::atomic<Steinberg::uint32> references { 1 };
};

} // namespace quorvella
