#pragma once
// Amount, net amount and tax of a bill line: when one of them or the tax kind changes, the
// others follow so that net plus tax equals the line's local amount at the company's decimals.

#include <QString>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"

namespace qen {

// Makes x + y equal total at their decimals: y := R(total - x, digitsY); then, when digitsY is
// smaller than digitsX, x := R(total - y, digitsX). R rounds half away from zero.
void SplitRoundedTotal(Decimal& x, Decimal& y, int digitsX, const Decimal& total, int digitsY);

// Recomputes the current record of `ds` (left in editing). whichChanged: 1 the amount (or the tax
// kind), 2 the net amount, 3 the tax. taxKind: 0 no tax, 1 included, 2 added. taxRate in percent.
void RecalcLineAmounts(CompanyContext& ctx, DataSet& ds, const QString& amtField, const QString& netField,
                       const QString& taxField, int whichChanged, int taxKind, const Decimal& taxRate,
                       const Decimal& excRto);

}  // namespace qen
