#pragma once
// The choice lists filled from the database.
#include <QString>

class QComboBox;

// Choice-list fillers. Those marked "raises" pass a database error on as DbError.
void FillDeptCombo(QComboBox* box);                                  // appends; selects item 0
void FillRoleCombo(QComboBox* box);                                  // empties; selects item 0
void FillDatumCombo(QComboBox* box, const QString& code);            // empties; "----" first
void FillAreaCombo(QComboBox* box, int parentId);                    // raises; "----" first, selected
void FillChildAreaCombo(QComboBox* box, const QString& parentName);  // raises; "----" first, selected
void FillProductGridCombo(QComboBox* box);                           // raises; empties
void FillUserCombo(QComboBox* box);                                  // raises; empty item first
void FillDeptUserCombo(QComboBox* box, const QString& deptId);       // raises; empty item first
