#pragma once
// The eight detail lists and their condition dialogs, each under its own name: small classes
// that configure the shared screen and dialog of DetailList.h with their line of
// DetailListTable.cpp. The week and month plans share one dialog, TLWeekWorkCForm.
#include "lists/DetailList.h"

// Condition dialogs.

class TLCustomerCForm : public TDetailConditionForm {
    Q_OBJECT
public:
    explicit TLCustomerCForm(QWidget* parent = nullptr);
};

class TLCusPersonCForm : public TDetailConditionForm {
    Q_OBJECT
public:
    explicit TLCusPersonCForm(QWidget* parent = nullptr);
};

class TLVisitCForm : public TDetailConditionForm {
    Q_OBJECT
public:
    explicit TLVisitCForm(QWidget* parent = nullptr);
};

class TLOrderCForm : public TDetailConditionForm {
    Q_OBJECT
public:
    explicit TLOrderCForm(QWidget* parent = nullptr);
};

class TLDueCForm : public TDetailConditionForm {
    Q_OBJECT
public:
    explicit TLDueCForm(QWidget* parent = nullptr);
};

class TLDayWorkCForm : public TDetailConditionForm {
    Q_OBJECT
public:
    explicit TLDayWorkCForm(QWidget* parent = nullptr);
};

// Shared by the week-plan and the month-plan list. ListKind "0" marks a dialog opened by the
// month-plan list, anything else one of the week-plan list; the condition goes to the list that
// opened the dialog, so the two lists keep conditions of their own.
class TLWeekWorkCForm : public TDetailConditionForm {
    Q_OBJECT
public:
    explicit TLWeekWorkCForm(QWidget* parent = nullptr);
    QString ListKind;
};

// List screens.

class TLCustomerForm : public TDetailListForm {
    Q_OBJECT
public:
    explicit TLCustomerForm(QWidget* parent = nullptr);

protected:
    TDetailConditionForm* NewConditionDialog() override;
};

class TLCusPersonForm : public TDetailListForm {
    Q_OBJECT
public:
    explicit TLCusPersonForm(QWidget* parent = nullptr);

protected:
    TDetailConditionForm* NewConditionDialog() override;
};

class TLVisitForm : public TDetailListForm {
    Q_OBJECT
public:
    explicit TLVisitForm(QWidget* parent = nullptr);

protected:
    TDetailConditionForm* NewConditionDialog() override;
};

class TLOrderForm : public TDetailListForm {
    Q_OBJECT
public:
    explicit TLOrderForm(QWidget* parent = nullptr);

protected:
    TDetailConditionForm* NewConditionDialog() override;
};

class TLDueForm : public TDetailListForm {
    Q_OBJECT
public:
    explicit TLDueForm(QWidget* parent = nullptr);

protected:
    TDetailConditionForm* NewConditionDialog() override;
};

class TLDayWorkForm : public TDetailListForm {
    Q_OBJECT
public:
    explicit TLDayWorkForm(QWidget* parent = nullptr);

protected:
    TDetailConditionForm* NewConditionDialog() override;
};

class TLWeekWorkForm : public TDetailListForm {
    Q_OBJECT
public:
    explicit TLWeekWorkForm(QWidget* parent = nullptr);

protected:
    TDetailConditionForm* NewConditionDialog() override;
};

class TLMonthWorkForm : public TDetailListForm {
    Q_OBJECT
public:
    explicit TLMonthWorkForm(QWidget* parent = nullptr);

protected:
    TDetailConditionForm* NewConditionDialog() override;
};
