/*
 * Adds one registry entry per code tree and per flat list, each with a factory that builds the
 * form when called; trees open modally, flat lists as MDI children.
 */
#include "registerlists.h"
#include "codetree_frm.h"
#include "flatlist_frm.h"

#include "shell/formregistry.h"

namespace kv {

void registerListForms()
{
    FormRegistry &r = FormRegistry::instance();
    for (CodeTree t : allCodeTrees()) {
        const CodeTreeSpec &s = codeTreeSpec(t);
        // The factory outlives the loop, so t is captured by value.
        r.add(s.menuNumber, s.editorClass, OpenKind::Modal,
              [t](QWidget *parent) -> QWidget * { return new CodeTreeDialog(t, false, parent); });
    }
    for (FlatList l : allFlatLists()) {
        const FlatListSpec &s = flatListSpec(l);
        r.add(s.menuNumber, s.listClass, OpenKind::MdiChild,
              [l](QWidget *parent) -> QWidget * { return new FlatListForm(l, parent); });
    }
}

} // namespace kv
