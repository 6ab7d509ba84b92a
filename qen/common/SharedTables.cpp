/*
 * Sets up one company's table and query objects, each tied to its database, key fields and lookup
 * options. The constructor fills two groups: a list reached by table name through has and table,
 * and named members that other code uses directly. A table name may occur more than once, in the
 * list or in both groups, and each occurrence is an object of its own. Code gets the set through
 * sharedTables, which keeps it with the company context.
 */
#include "common/SharedTables.h"
#include "Edition.h"

namespace qen {

const char* const kAccnFields =
    "ACC_NO,NAME,ACC_NO_UP,DC,CLS,ACC_NO_B,ACC_NO_E,SW_OBJ,SW_ARP,SW_CAS,KN_CST,CSH_FR,CURID,ENG_NAME,REL_CLS,STOP_DD";
// The string pieces are joined with nothing between them, so each piece but the last must end in a
// comma; otherwise CST_STD and CST_SAL would run together into one name. The same holds for the
// customer list below.
const char* const kPrdtFields =
    "PRD_NO,SNM,IDX1,UT,UT1,DFU_UT,NAME,SPC,KND,SPC_TAX,PK2_UT,PK2_QTY,PK3_UT,PK3_QTY,MRK,SUP1,SUP2,UPR,UBPR,CST_STD,"
    "CST_SAL,UPR_LEVEL1,UPR_LEVEL2,UPR_LEVEL3,UPR_LEVEL4,UPR_LEVEL5,PAK_UNIT,PAK_EXC,PAK_NW,PAK_WEIGHT_UNIT,PAK_GW,"
    "PAK_MEAST,PAK_MEAST_UNIT,STOP_ID,PRD_NO_EXC,NEED_DAYS,NOUSE_DD,FORMULA,NAME_ENG,UT_TIME,CHK_BAT,UP_MAX,UP_MIN,"
    "INV_NAME,CST_ADD,RB_RATE,QTY_LOW,BOM_ID,TIME_UNIT,WH,TW_ID,CCC,WTUT,UP_SAL,CHK_NUM,BAR_CODE,PRD_LEVEL,PRD_PACK,"
    "ACC_NO_IN,ACC_NO_OUT,CODENAME,CHK_TAX,SPC_PRD,BACK_RTO,REM";
const char* const kCustFields =
    "CUS_NO,IDX2,CUS_ARE,MAS_CUS,OBJ_ID,NAME,SNM,NM_ENG,PAY_DD,CLS_MTH,CLS_DD,MM_END,CHK_DD,UNI_NO,BOS_NM,CNT_JOB1,"
    "CNT_MAN1,CNT_JOB2,CNT_MAN2,ACC_MAN,SAL,TEL1,TEL2,FAX,ZIP,LIM_NR,LIM_NC,CRD_ID,INV_ID,ID1_TAX,CLS1,CLS2,STR_DD,"
    "END_DD,CUR,CRD_NR_NC,E_MAIL,SEND_MTH,SEND_WH,BNK_NAME,ID_CODE,CUS_LEVEL,LS_RTO,ID2_TAX,COMPNET,COMP_DD,CAPSUM,"
    "BUSISUM,SALMS,BUSINOTE,WORKITM,MAIN_PRD,CHK_CRD,NOTIFY,BROKER,VESSEL,LOADING_PORT,DIS_PORT,MANU_PLACE,BANK_NO,"
    "ACC_NO_AR,ACC_NO_AP,ACC_NO_R0,ACC_NO_P0,SO_CRD,FP_NAME,CHK_FAX,CHK_CUS_IDX,ADR1";
// UsersTable is set up with this list, and the boss test in Rights.cpp reads COMP_BOSS from it, so
// that field must stay.
const char* const kPswdFields = "COMPNO,USR,NAME,PWD,MNG,E_DAT,DEP,B_DAT,REM,SPC_CTL,ALL_CMP,COMP_BOSS,NO_DESKTOP";

namespace {
// Takes an existing object, so it serves both the list entries made by add and the members of the
// class.
void setUp(MSQLTable& t, const QString& db, const QString& table, const QString& key, bool keyOnly, bool cached,
           bool history, const QString& fields = {}) {
    t.databaseName = db;
    t.tableName = table;
    t.setObjectName(table);
    t.setKeyFields(key);
    t.keyRecordOnly = keyOnly;
    t.keyRecordCached = cached;
    t.fieldList = fields;
    t.setKeyRecordHistory(history);
}
}  // namespace

MSQLTable& SharedTables::add(const QString& db, const QString& table, const QString& key, bool keyOnly, bool cached,
                             bool history, const QString& fields) {
    // The vector holds pointers, so a reference returned here stays valid when later additions
    // make the vector grow. Storing the tables by value would break that.
    tables_.push_back(std::make_unique<MSQLTable>());
    setUp(*tables_.back(), db, table, key, keyOnly, cached, history, fields);
    return *tables_.back();
}

SharedTables::SharedTables(const CompanyContext& ctx) {
    // Three databases are used: orv for the company's data, sys for COMP, and usr for the users
    // and their program rights.
    const QString orv = ctx.orvDataName(), sys = ctx.systemName(), usr = UsersDatabaseName(ctx);
    // Receipts and payments
    add(orv, "TC_QEN", "RP_ID;RP_NO;ITM;ITM2");
    add(orv, "TF_QEN", "RP_ID;RP_NO;ITM");
    // A second object for the same table, reached with which = 1, so that two records of TF_QEN
    // can be held at once. The order of the add calls decides these numbers, so a new duplicate
    // belongs after the existing ones.
    add(orv, "TF_QEN", "RP_ID;RP_NO;ITM");
    add(orv, "TF_QEN1", "RP_ID;RP_NO;ITM;IRP_NO");
    add(orv, "TF_QEN2", "RP_ID;RP_NO;ITM;ARP_NO");
    add(orv, "TF_QEN3", "RP_ID;RP_NO;ITM;ITM2");
    add(orv, "MF_QEN", "RP_ID;RP_NO");
    // Open items and balances
    add(orv, "MF_ARP", "ARP_ID;OPN_ID;ARP_NO");
    add(orv, "SARP", "ARP_ID;YEARS;CUS_NO;MONTHS;IDX_NO");
    // Other income and expense
    add(orv, "MF_EXP", "EP_ID;EP_NO");
    add(orv, "TF_EXP", "EP_ID;EP_NO;ITM");
    // Bills of other programs
    add(orv, "MF_PSS", "PS_ID;PS_NO");
    add(orv, "TF_PSS", "PS_ID;PS_NO;ITM");
    add(orv, "MF_POS", "OS_ID;OS_NO");
    add(orv, "MF_BLN", "BL_ID;BL_NO");
    add(orv, "TF_CK", "CK_NO;ITM");
    add(orv, "BAT_REC1", "BAT_NO;PRD_NO;WH;PRD_MARK");
    add(orv, "IJREASON", "IJ_REASON");
    // Invoices
    add(orv, "INV_NO", "INV_NO");
    // Bank
    add(orv, "MF_BAC", "BB_ID;BB_NO");
    add(orv, "TF_BAC", "BB_ID;BB_NO;ITM");
    add(orv, "SBAC", "YEARS;BACC_NO;DEP;MONTHS;OPN_ID");
    add(orv, "BACC", "BACC_NO");
    add(orv, "BANK", "BNK_NO");
    // Notes
    add(orv, "MF_CHK", "CHK_ID;CHK_NO");
    add(orv, "TF_CHK", "CHK_ID;CHK_NO;ITM");
    // Vouchers
    add(orv, "VDTL", "MAK_NO;ITM");
    add(orv, "MF_VHID", "BIL_ID;VOH_ID");
    add(orv, "TF_VHID", "BIL_ID;VOH_ID;ITM");
    add(orv, "SDEP", "YEARS;DEP;ACC_NO");
    add(orv, "SOBJ", "YEARS;DEP;ACC_NO;OBJ");
    add(orv, "MF_AC", "AC_NO");
    add(orv, "TF_AC", "MAK_NO");
    add(orv, "TF_AC1", "MAK_NO;BIL_ID;BIL_NO;BIL_ITM");
    // With no key fields there is nothing to look a single record up by, so keyOnly is off.
    add(orv, "ALIM", "", /*keyOnly=*/false);
    // Approval
    add(orv, "SH_DJ", "BIL_ID;BIL_NO;BIL_ITM");
    add(orv, "SH_USR", "USR;BIL_ID;MOB_ID");
    add(orv, "TF_SHLC", "BIL_ID;MOB_ID;ITM");
    add(orv, "TF_USR", "USR;BIL_ID;ITM");
    // Masters
    add(orv, "ACCN", "ACC_NO", true, true, true, QString::fromLatin1(kAccnFields));
    add(orv, "PRDT", "PRD_NO", true, true, true, QString::fromLatin1(kPrdtFields));
    add(orv, "CUST", "CUS_NO", true, true, false);
    // which = 0 gives the CUST object above, set up without a field list; which = 1 gives this
    // one, limited to kCustFields and with history on.
    add(orv, "CUST", "CUS_NO", true, true, true, QString::fromLatin1(kCustFields));
    add(orv, "CUR_ID", "CUR_ID;IJ_DD", false);
    add(orv, "DEPT", "DEP", false);
    add(orv, "MY_WH", "WH", false);
    add(orv, "DEPT_CHK", "DEP_UP;DEP_DW");
    add(orv, "CUST_CHK", "CUST_UP;CUST_DW");
    add(orv, "INDX", "IDX_NO");
    add(orv, "INDX1", "IDX1");
    add(orv, "SALM", "SAL_NO");
    add(orv, "CASN", "CAS_NO");
    add(orv, "BILN", "BIL_ID");
    // System database
    add(sys, "COMP", "COMPNO", false);
    // These two entries are separate from RightsTable and UsersTable below, so a lookup through
    // table("PSWD") does not move the record the rights functions stand on.
    add(usr, "PSWD1", "COMPNO;USR;PGM", true, true, true);
    add(usr, "PSWD", "COMPNO;USR", true, true, true, QString::fromLatin1(kPswdFields));

    SharedDataQuery.databaseName = orv;
    SharedDataQuery2.databaseName = orv;
    SharedSystemQuery.databaseName = sys;
    // The members from here on are not in the list. has and table therefore do not find DATAEX,
    // BILN1 or SPC_PSWD, while for BILN, PSWD1 and PSWD they give the list's own object.
    setUp(LauncherTable, ctx.templateName(), "DATAEX", "", false, false, false);

    setUp(NumberingRulesTable, orv, "BILN", "BIL_ID", true, true, false);
    // Set up with cached off, unlike BILN in the line before.
    setUp(NumberCounterTable, orv, "BILN1", "PAT", true, false, false);
    // The key order matters: GetProgramRights and GetDataRights pass company, user and program to
    // findKey in this order.
    setUp(RightsTable, usr, "PSWD1", "COMPNO;USR;PGM", true, true, true);
    setUp(UsersTable, usr, "PSWD", "COMPNO;USR", true, true, true, QString::fromLatin1(kPswdFields));
    // The list holds the two key fields and SPC_ID, the one value GetSpecialRight reads.
    setUp(SpecialRightsTable, orv, "SPC_PSWD", "USR;CTRL_ID", true, true, true, QStringLiteral("USR,CTRL_ID,SPC_ID"));
}

bool SharedTables::has(const QString& tableName) const {
    // A true result promises only that which = 0 exists, not a second object of that name.
    for (const auto& t : tables_)
        if (t->tableName.compare(tableName, Qt::CaseInsensitive) == 0) return true;
    return false;
}

MSQLTable& SharedTables::table(const QString& tableName, int which) {
    // seen counts only entries whose name matches, because && skips the increment for the others.
    // For table("CUST", 1) the first CUST compares 0 with 1 and raises seen to 1, and the second
    // one is returned.
    int seen = 0;
    for (const auto& t : tables_)
        if (t->tableName.compare(tableName, Qt::CaseInsensitive) == 0 && seen++ == which) return *t;
    // An unknown name, or a which beyond the last duplicate, throws instead of giving a null, so
    // callers need no check on the result.
    throw DataSetError(QStringLiteral("No shared table object for %1 (%2)").arg(tableName).arg(which));
}

SharedTables& sharedTables(CompanyContext& ctx) {
    // Callers with the same context share these objects and their current records, so a findKey in
    // one function changes what another one reads next.
    return ctx.cache<SharedTables>("SharedTables", [&] { return new SharedTables(ctx); });
}


}  // namespace qen
