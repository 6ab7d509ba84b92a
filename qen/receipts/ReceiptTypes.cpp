#include "receipts/ReceiptTypes.h"
