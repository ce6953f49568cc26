#include "vm/MemberCache.h"

#include "vm/NameResolution.h"

namespace vm {

namespace {

// The variables memberOfSameClass found last, oldest first replaced. A record answers a command
// whose name shares the found variable's name buffer: the variable found for a name carries that
// name, so the command names the same text, and while the stamp stands the variable is alive
// (the holder's table has not changed), so its name buffer is not another text's.
struct FoundMember {
    const TKelnoVar* holder = nullptr;
    uint64_t stamp = 0;
    TKelnoVar* variable = nullptr;
};

constexpr int foundMemberCount = 4;
FoundMember foundMembers[foundMemberCount];
int nextFoundMember = 0;

}  // namespace

TKelnoVar* memberOfSameClass(NameCache& entry, const TScriptCom& command, TKelnoVar* holder) {
    const uint64_t stamp = THashList::lastStamp();
    const THashList* variables = provenTable(entry, holder, stamp);
    if (!variables) return nullptr;
    TKelnoVar* variable = nullptr;
    for (const FoundMember& found : foundMembers) {
        if (found.holder == holder && found.stamp == stamp &&
            found.variable->name.sharesBufferWith(command.text)) {
            variable = found.variable;
            break;
        }
    }
    if (!variable) {
        variable = findMemberVariable(entry, command, variables);
        if (!variable) return nullptr;
        foundMembers[nextFoundMember] = {holder, stamp, variable};
        nextFoundMember = (nextFoundMember + 1) & (foundMemberCount - 1);
    }
    entry.memberHolder = holder;
    entry.memberLastStamp = stamp;
    entry.holderVariables.take(variables);
    entry.memberVariable = variable;
    entry.memberPlainVariable = variable->isPlainClass() ? variable : nullptr;
    return variable;
}

TKelnoVar* memberVariableLookedUp(TScriptMachineImpl* machine, const TScriptCom& command, TKelnoVar* holder) {
    TScriptProperty* property = nullptr;
    TKelnoVar* variable = nullptr;
    resolveCommandName(machine, command, holder, false, property, variable);
    if (property || !variable || !variable->isPlainClass()) return nullptr;
    if (variable->valueKind == TKelnoVar::valueObject && variable->reference) return nullptr;
    return variable;
}

}  // namespace vm
