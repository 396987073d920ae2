#pragma once

#include "RDM/RDMParameterDefinition.h"

#include <QString>

#include <map>

// The program's built-in knowledge of the standard RDM parameters: for each parameter id its
// display name and the field layout of its GET and SET data, plus the value tables some
// fields take their values from. Built once on the GUI thread before the RDM engine exists,
// read-only afterwards. References into both maps stay valid for the life of the process:
// a second build assigns the same entries in place.
namespace KeltoManager::RDM {

// By the parameter's standard identifier ("DEVICE_INFO" ...).
extern const std::map<QString, RDMParameterDefinition>& fields;
// By "Table A-4" ... "Table A-17" and "Table ResetType".
extern const std::map<QString, RDMValueTable>& tables;

// BuildEnumTables, then BuildParameterDefinitions: fields link to the tables just built.
void BuildParameterTables();
void BuildEnumTables();
void BuildParameterDefinitions();

// The definition of that identifier. A miss logs a warning and gives the empty definition;
// nothing is inserted.
const RDMParameterDefinition& FindParameterByIdentifier(const QString& identifier);
// The definition with that parameter id, or the empty definition.
const RDMParameterDefinition& FindParameterDefinition(quint16 pid);
// The GET response fields of that parameter id, or an empty list.
const QVector<RDMParameterField>& FindResponseFields(quint16 pid);
// The first GET response field of the definition with exactly that name, or the empty field.
const RDMParameterField& FindResponseField(const RDMParameterDefinition& definition, const QString& name);

// The shared read-only defaults the lookups return on a miss.
const RDMParameterDefinition& EmptyParameterDefinition();
const RDMParameterField& EmptyParameterField();

} // namespace KeltoManager::RDM
