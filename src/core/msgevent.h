/*
 * Defines the events that the parts of the system send one another, their payloads, and the sender
 * that queues them. An event carries a type number, which tells the handler its class, and one
 * value, either held directly or as a pointer to a payload record. Control and job events share
 * one type number each and are told apart by the request number inside the payload. A pointer
 * payload is made with new, travels through Qt's queue and is deleted by the handler; if it cannot
 * be posted, EventSender deletes it instead. Qt itself deletes only the event.
 */
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QString>

// Event type numbers of the system's own events, by receiving area.
enum EventTypeNumber
{
    // The hundreds of a number select the receiving area through the range tests in EventSender:
    // 1104 is a menu area event, 1204 a job area event. A new number must lie in the range of the
    // area that is to handle it.
    EVENT_INFO = 1002,
    EVENT_PRINTER_CONTROL = 1003,
    EVENT_PRINTER_JOB = 1004,
    EVENT_JOB_SELECTED = 1101,
    EVENT_PRINTING_STATUS = 1102,
    EVENT_JOB_MENU_STATUS = 1103,
    EVENT_JOB_MENU_USB = 1104,
    EVENT_JOB_VIEW = 1201,
    EVENT_JOB_NEW = 1202,
    EVENT_PRINTING_PROGRESS = 1203,
    EVENT_JOB_VIEW_STATUS = 1204,
    EVENT_JOB_VIEW_PREVIEW_READY = 1205,
    EVENT_INK_LEVEL = 1301,
    EVENT_INK_LABEL = 1302,
    EVENT_BUTTON_ENABLE = 1401,
    EVENT_ADVANCED_MENU = 1402,
    EVENT_TABLE_STOPPED_MENU = 1403,
    EVENT_REFRESH_MENUS = 1404,
};

// The values of ControlEventInfo::ctrl_req.
enum ControlRequest
{
    // All these requests travel under EVENT_PRINTER_CONTROL, so the handler has to switch on this
    // number as well as on the event type.
    CTRL_MENU_ACTION = 1,
    CTRL_PRINT_PROGRESS = 2,
    CTRL_COLOR_LAYER_WAIT = 3,
    CTRL_POWER_DOWN = 4,
    CTRL_TABLE_MOTOR_OFF = 5,
    CTRL_SET_SYSTEM_CLOCK = 6,
    CTRL_SET_LIFETIME_PRINT = 7,
    CTRL_CLEAR_PROJECT_PRINT = 8,
    CTRL_NOZZLE_CHECK = 9,
    CTRL_ENCODER_FAIL = 10,
    CTRL_PLATFORM_FAIL = 11,
    CTRL_BUTTON_PRESS = 12,
    CTRL_UPDATE = 13,
    CTRL_EJECT_USB = 14,
    CTRL_SET_SERIAL_NUMBER = 15,
    CTRL_SET_PRODUCT_CODE = 16,
    CTRL_RESTART_PRINTER = 17,
};

// The values of PrinterJobEventInfo::job_req.
enum JobRequest
{
    JOB_REQ_SELECT = 1,
    JOB_REQ_NEXT = 2,
    JOB_REQ_PREVIOUS = 3,
    JOB_REQ_START = 4,
    JOB_REQ_CANCELED = 5,
    JOB_REQ_SAVED = 6,
    JOB_REQ_REMOVE = 7,
    JOB_REQ_REMOVED = 8,
    JOB_REQ_PRINT = 9,
    JOB_REQ_PAUSE_PRINT = 10,
    JOB_REQ_CANCEL_PRINT = 11,
    JOB_REQ_DELETE = 12,
    JOB_REQ_UNSELECT_ALL = 13,
    JOB_REQ_PREVIEW_READY = 14,
};

// The values count up from 0 without gaps, so USB_DEVICE_MAX is the number of sockets and not a
// socket itself.
enum UsbDevice
{
    USB_DEVICE_FRONT = 0,
    USB_DEVICE_BACK = 1,
    USB_DEVICE_MAX = 2
};
enum UsbEvent
{
    USB_EVENT_ADDED = 0,
    USB_EVENT_REMOVED = 1,
    USB_EVENT_MAX = 2
};

// Payload of a printer control event. Every field starts defined; a constructor that
// does not name a field leaves it at its neutral value (-1, empty, 0.0).
class ControlEventInfo
{
public:
    ControlEventInfo(int request, int param1, int param2, int param3)
        : ctrl_req(request), ctrl_param1(param1), ctrl_param2(param2), ctrl_param3(param3)
    {
    }
    // The bytes are copied, so the caller may reuse its buffer at once. Null data gives an empty
    // array whatever the length says.
    ControlEventInfo(int request, const char* data, int length)
        : ctrl_req(request), ctrl_data(data, data ? length : 0)
    {
    }
    // The third argument is a double here; ctrl_param2 and ctrl_param3 stay at -1.
    ControlEventInfo(int request, int param1, double number)
        : ctrl_req(request), ctrl_param1(param1), ctrl_number(number)
    {
    }

    int get_request() const { return ctrl_req; }
    int get_param1() const { return ctrl_param1; }
    int get_param2() const { return ctrl_param2; }
    int get_param3() const { return ctrl_param3; }
    QByteArray get_data() const { return ctrl_data; }
    double get_number() const { return ctrl_number; }

    int ctrl_req = 0;
    int ctrl_param1 = -1;
    int ctrl_param2 = -1;
    int ctrl_param3 = -1;
    QByteArray ctrl_data;
    double ctrl_number = 0.0;
};

// Payload of a printer job event. The fields have no neutral values of their own, so the
// constructor asks for all four.
class PrinterJobEventInfo
{
public:
    PrinterJobEventInfo(int request, const QString& jobPath, int p1, int p2)
        : job_req(request), job_path(jobPath), param1(p1), param2(p2)
    {
    }

    int get_request() const { return job_req; }
    QString get_jobPath() const { return job_path; }
    int get_param1() const { return param1; }
    int get_param2() const { return param2; }

    int job_req;
    QString job_path;
    int param1;
    int param2;
};

// Payload of JobViewEvent: the job's path, with one flag each for a next and a previous job.
class JobViewEventInfo
{
public:
    JobViewEventInfo(const QString& jobPath, bool nextJob, bool prevJob)
        : job_path(jobPath), next_job(nextJob), prev_job(prevJob)
    {
    }

    QString get_jobPath() const { return job_path; }
    bool is_nextJob() const { return next_job; }
    bool is_prevJob() const { return prev_job; }

    QString job_path;
    bool next_job;
    bool prev_job;
};

// Payload of JobMenuUsbEvent, allocated by the sender and deleted by the handler or by
// EventSender::DeletePayload.
class JobMenuUsbEventInfo
{
public:
    JobMenuUsbEventInfo(int dev, int ev) : device(dev), event(ev) {}

    int device;
    int event;
};

// Indexes InkLabelEventInfo::inks. INK_LABEL_MAX, which is 6, sizes that array, so a new colour
// must go in before it.
enum InkColorIndex
{
    INK_LABEL_BLACK = 0,
    INK_LABEL_CYAN,
    INK_LABEL_MAGENTA,
    INK_LABEL_YELLOW,
    INK_LABEL_WHITE1,
    INK_LABEL_WHITE2,
    INK_LABEL_MAX
};

// What one ink's label shows. The default is an empty text in steady black, which is what an ink
// never passed to add_ink reports.
class InkLabelStatus
{
public:
    InkLabelStatus() = default;
    InkLabelStatus(const QString& label, bool blink, const QString& labelColor)
        : ink_label(label), ink_blink(blink), ink_label_color(labelColor)
    {
    }

    QString ink_label;
    bool ink_blink = false;
    QString ink_label_color = QStringLiteral("black");
};

// The labels of all inks in one record. Unlike the other pointer payloads it is not the handler's
// to delete, as its owner keeps it beyond the event.
class InkLabelEventInfo
{
public:
    // Replaces the whole entry of one ink, so a second call for the same colour wins. The index
    // must be below INK_LABEL_MAX.
    void add_ink(InkColorIndex colorIx, const QString& label, bool blink, const QString& labelColor)
    {
        inks[colorIx] = InkLabelStatus(label, blink, labelColor);
    }
    QString get_label(InkColorIndex colorIx) const { return inks[colorIx].ink_label; }
    bool get_blink(InkColorIndex colorIx) const { return inks[colorIx].ink_blink; }
    QString get_label_color(InkColorIndex colorIx) const { return inks[colorIx].ink_label_color; }

    InkLabelStatus inks[INK_LABEL_MAX];
};

// Uses the same order as InkColorIndex, black at 0 up to the second white at 5; keep the two in
// step.
enum InkLevelIndex
{
    INK_LEVEL_BLACK = 0,
    INK_LEVEL_CYAN,
    INK_LEVEL_MAGENTA,
    INK_LEVEL_YELLOW,
    INK_LEVEL_WHITE1,
    INK_LEVEL_WHITE2,
    INK_LEVEL_MAX
};

// Payload of InkLevelEvent. The list starts empty and is filled through the public field, so its
// length is whatever the sender appended, not a fixed INK_LEVEL_MAX.
class InkLevelEventInfo
{
public:
    QList<int> get_levels() const { return ink_levels; }

    QList<int> ink_levels;
};

// Base of every event of the system's own. Destroying it never frees what the value
// points to: the handler that receives a pointer payload deletes it after use.
template <typename T> class ActionEvent : public QEvent
{
public:
    // Qt keeps numbers from 1000 (QEvent::User) upward for applications, which is why the plain id
    // can be cast to QEvent::Type.
    ActionEvent(T v, int id) : QEvent(QEvent::Type(id)), value(v) {}
    ~ActionEvent() override = default;

    // Returns a copy: for a pointer payload that is the pointer, and the record behind it is still
    // the one to be deleted.
    T Information() const { return value; }

    T value;
};

// A text for the operator; a job error is a job the print cannot print.
class InfoEvent : public ActionEvent<QString>
{
public:
    explicit InfoEvent(const QString& v, bool isJobError = false)
        : ActionEvent(v, EVENT_INFO), jobError(isJobError)
    {
    }

    bool jobError;
};

// Takes a record made with new, since whoever ends up with the event calls delete on it.
class PrinterControlEvent : public ActionEvent<ControlEventInfo*>
{
public:
    explicit PrinterControlEvent(ControlEventInfo* v) : ActionEvent(v, EVENT_PRINTER_CONTROL) {}
};

// Like PrinterControlEvent, it needs a record made with new.
class PrinterJobEvent : public ActionEvent<PrinterJobEventInfo*>
{
public:
    explicit PrinterJobEvent(PrinterJobEventInfo* v) : ActionEvent(v, EVENT_PRINTER_JOB) {}
};

// Base of the two job status events. The menu and the job view get the same status values under
// different type numbers, 1103 and 1204, so the type is passed in.
class JobStatusEvent : public ActionEvent<int>
{
public:
    enum JobStatus
    {
        JOB_STATUS_SAVEJOBSTART = 0,
        JOB_STATUS_SAVEJOBDONE,
        JOB_STATUS_NOJOBSELECTED,
        JOB_STATUS_ONECOPYDONE,
        JOB_STATUS_JOB_WAIT,
        JOB_STATUS_PREPARING,
        JOB_STATUS_PRINTING,
        JOB_STATUS_COLORLAYERWAIT,
        JOB_STATUS_PAUSED,
        JOB_STATUS_CANCELING,
        JOB_STATUS_COMPLETE,
    };
    JobStatusEvent(int v, int id) : ActionEvent(v, id) {}
};

// Events whose only difference from their base is the type number.
#define PRINTER_SIMPLE_EVENT(Name, Base, Type, Arg)                                                \
    class Name : public Base                                                                       \
    {                                                                                              \
    public:                                                                                        \
        explicit Name(Arg v) : Base(v, Type) {}                                                    \
    };

// Each Base must have a constructor taking the value and the type number. A Base with a comma in
// its template arguments would be split into two macro arguments.
PRINTER_SIMPLE_EVENT(JobSelectedEvent, ActionEvent<QString>, EVENT_JOB_SELECTED, QString)
PRINTER_SIMPLE_EVENT(PrintingStatusEvent, ActionEvent<bool>, EVENT_PRINTING_STATUS, bool)
PRINTER_SIMPLE_EVENT(JobMenuStatusEvent, JobStatusEvent, EVENT_JOB_MENU_STATUS, int)
PRINTER_SIMPLE_EVENT(JobMenuUsbEvent, ActionEvent<JobMenuUsbEventInfo*>, EVENT_JOB_MENU_USB,
                     JobMenuUsbEventInfo*)
PRINTER_SIMPLE_EVENT(JobViewEvent, ActionEvent<JobViewEventInfo*>, EVENT_JOB_VIEW,
                     JobViewEventInfo*)
PRINTER_SIMPLE_EVENT(JobNewEvent, ActionEvent<bool>, EVENT_JOB_NEW, bool)
PRINTER_SIMPLE_EVENT(PrintingProgressEvent, ActionEvent<int>, EVENT_PRINTING_PROGRESS, int)
PRINTER_SIMPLE_EVENT(JobViewStatusEvent, JobStatusEvent, EVENT_JOB_VIEW_STATUS, int)
PRINTER_SIMPLE_EVENT(JobViewPreviewReady, ActionEvent<QString>, EVENT_JOB_VIEW_PREVIEW_READY,
                     QString)
PRINTER_SIMPLE_EVENT(InkLevelEvent, ActionEvent<InkLevelEventInfo*>, EVENT_INK_LEVEL,
                     InkLevelEventInfo*)
PRINTER_SIMPLE_EVENT(InkLabelEvent, ActionEvent<InkLabelEventInfo*>, EVENT_INK_LABEL,
                     InkLabelEventInfo*)
PRINTER_SIMPLE_EVENT(ButtonEnableEvent, ActionEvent<bool>, EVENT_BUTTON_ENABLE, bool)
PRINTER_SIMPLE_EVENT(AdvancedMenuEvent, ActionEvent<bool>, EVENT_ADVANCED_MENU, bool)
PRINTER_SIMPLE_EVENT(TableStoppedMenuEvent, ActionEvent<bool>, EVENT_TABLE_STOPPED_MENU, bool)
PRINTER_SIMPLE_EVENT(RefreshMenusEvent, ActionEvent<int>, EVENT_REFRESH_MENUS, int)

#undef PRINTER_SIMPLE_EVENT

// Control events that build their own payload.
class PrintProgressEvent : public PrinterControlEvent
{
public:
    // The progress travels in ctrl_param1; the handler finds it with get_param1().
    explicit PrintProgressEvent(int progress)
        : PrinterControlEvent(new ControlEventInfo(CTRL_PRINT_PROGRESS, progress, -1, -1))
    {
    }
};

// The request number says everything here, so all three parameters stay at the neutral -1.
class ColorLayerWaitEvent : public PrinterControlEvent
{
public:
    ColorLayerWaitEvent()
        : PrinterControlEvent(new ControlEventInfo(CTRL_COLOR_LAYER_WAIT, -1, -1, -1))
    {
    }
};

class TableMotorOffEvent : public PrinterControlEvent
{
public:
    explicit TableMotorOffEvent(int reason)
        : PrinterControlEvent(new ControlEventInfo(CTRL_TABLE_MOTOR_OFF, reason, -1, -1))
    {
    }
};

class EncoderFailEvent : public PrinterControlEvent
{
public:
    EncoderFailEvent() : PrinterControlEvent(new ControlEventInfo(CTRL_ENCODER_FAIL, -1, -1, -1)) {}
};

class PlatformFailEvent : public PrinterControlEvent
{
public:
    // The type goes into ctrl_param1 and the cancel timeout into ctrl_param2.
    PlatformFailEvent(int type, int cancelTimeout)
        : PrinterControlEvent(new ControlEventInfo(CTRL_PLATFORM_FAIL, type, cancelTimeout, -1))
    {
    }
};

// Control events carrying the bytes of a board broadcast.
template <int Request> class BroadcastDataEvent : public PrinterControlEvent
{
public:
    // The request is a template argument, so the four aliases below are distinct classes, yet all
    // arrive as EVENT_PRINTER_CONTROL and differ only in get_request().
    BroadcastDataEvent(const char* data, int length)
        : PrinterControlEvent(new ControlEventInfo(Request, data, length))
    {
    }
};
using SystemSetClockEvent = BroadcastDataEvent<CTRL_SET_SYSTEM_CLOCK>;
using SystemSetLifetimePrintEvent = BroadcastDataEvent<CTRL_SET_LIFETIME_PRINT>;
using SystemSetSerialNumberEvent = BroadcastDataEvent<CTRL_SET_SERIAL_NUMBER>;
using SystemSetProductCodeEvent = BroadcastDataEvent<CTRL_SET_PRODUCT_CODE>;

// Job events of the job receivers.
template <int Request> class ReceiverJobEvent : public PrinterJobEvent
{
public:
    // The text ends up in job_path. Both parameters are 0 here, not the -1 that unused control
    // parameters have.
    explicit ReceiverJobEvent(const QString& str = QString())
        : PrinterJobEvent(new PrinterJobEventInfo(Request, str, 0, 0))
    {
    }
};
using JobStartEvent = ReceiverJobEvent<JOB_REQ_START>;
using JobCancelEvent = ReceiverJobEvent<JOB_REQ_CANCELED>;
using JobSavedEvent = ReceiverJobEvent<JOB_REQ_SAVED>;
using JobRemoveEvent = ReceiverJobEvent<JOB_REQ_REMOVE>;
using JobRemovedEvent = ReceiverJobEvent<JOB_REQ_REMOVED>;
using JobPreviewReadyEvent = ReceiverJobEvent<JOB_REQ_PREVIEW_READY>;

// Posts events to the one receiver of the system's own events, the central widget.
class EventSender
{
public:
    explicit EventSender(QObject* receiver = nullptr) : eventReceiver(receiver) {}
    virtual ~EventSender() = default;

    // The receiver is not owned and must stay alive while events are posted to it. Set it before
    // other threads begin to post, as the pointer has no lock.
    void SetEventReceiver(QObject* receiver) { eventReceiver = receiver; }

    // Posts with normal priority from any thread. Without a receiver the event and
    // the payload it owns are freed and a warning is printed.
    void PostEvent(QEvent* event) const;
    // Does the work of PostEvent for a receiver named by the caller, with the same handling of
    // null.
    static void PostEventTo(QObject* receiver, QEvent* event);

    // The range tests take the bare type number and include both ends, so 1099 is still a work
    // event and 1100 belongs to the menu area.
    static bool IsWorkEvent(int type) { return type >= 1000 && type <= 1099; }
    static bool IsMenuAreaEvent(int type) { return type >= 1100 && type <= 1199; }
    static bool IsJobAreaEvent(int type) { return type >= 1200 && type <= 1299; }
    static bool IsInkStatusEvent(int type) { return type >= 1300 && type <= 1399; }
    static bool IsBotBannerEvent(int type) { return type >= 1400 && type <= 1499; }
    // Has no upper end, so it also accepts numbers outside the five areas, such as 1500.
    static bool isUserEvent(int type) { return type >= 1000; }

    // Frees the payload a handler would have freed (all but the ink label record).
    static void DeletePayload(QEvent* event);

protected:
    QObject* eventReceiver;
};
