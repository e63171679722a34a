// The order of an LV2 plugin's presets, which the framework's LV2 host numbers as the plugin's
// programs. The host lists them from lilv_plugin_get_related, whose collection the LV2 library
// orders by the addresses its nodes were given on the heap (lilv_ptr_cmp): the same program
// number names one preset on one instance and another on the next one made in the process, as
// the heap has changed between them. The link replaces the call with the function below (the
// linker's --wrap), which calls the original as __real_... and hands the host the same nodes
// ordered by their URIs: program N is the same preset on every instance, in every process (and
// the order a fresh process's first instance mostly had already).

#include <lilv/lilv.h>
#include <zix/tree.h>

#include <cstring>

extern "C"
{
    LilvNodes* __real_lilv_plugin_get_related (const LilvPlugin*, const LilvNode*);
    LilvNodes* __wrap_lilv_plugin_get_related (const LilvPlugin*, const LilvNode*);
}

namespace
{
    int byUri (const void* a, const void* b, const void*)
    {
        return std::strcmp (lilv_node_as_string (static_cast<const LilvNode*> (a)), lilv_node_as_string (static_cast<const LilvNode*> (b)));
    }

    void freeNode (void* node)
    {
        lilv_node_free (static_cast<LilvNode*> (node));
    }
}

LilvNodes* __wrap_lilv_plugin_get_related (const LilvPlugin* plugin, const LilvNode* type)
{
    auto* related = __real_lilv_plugin_get_related (plugin, type);

    if (related == nullptr)
        return nullptr;

    // A collection of the library's is its tree: one whose order is the URIs' is read and freed
    // as any other (only adding to one compares its nodes).
    auto* ordered = zix_tree_new (false, byUri, nullptr, freeNode);

    LILV_FOREACH (nodes, i, related)
    {
        auto* node = lilv_node_duplicate (lilv_nodes_get (related, i));

        if (zix_tree_insert (ordered, node, nullptr) != ZIX_STATUS_SUCCESS)
            lilv_node_free (node);
    }

    lilv_nodes_free (related);
    return ordered;
}
