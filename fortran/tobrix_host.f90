! The host's side of the tobrix interface for a Fortran host: the minimum sizes of the blocks that
! libtobrix.so references and the interfaces of the three routines it calls. The host defines
! each block as an integer(c_int64_t) array (KEL_ERROUT: 800 characters) bound to its C name, of
! at least the size given here, and each routine as a bind(c) procedure of the interface given
! here; pointing a procedure pointer of that interface at it checks it at compile time. Word
! positions in the comments count from 0. The same declarations for C and C++: tobrix/host.h.
module tobrix_host
  use, intrinsic :: iso_c_binding, only: c_int64_t, c_double
  implicit none
  private
  public :: tobrix_kel_irrchk, tobrix_kel_errprt, tobrix_qandu_gm05bb

  ! Minimum sizes, in words (KEL_ERROUT: in characters).
  integer, parameter, public :: tobrix_kel_ipoff1_min = 1460  ! offset table, slots 0 to 1459
  integer, parameter, public :: tobrix_kel_ipoff4_min = 2     ! word 1: offset of the component IDs
  integer, parameter, public :: tobrix_kel_ncomp_min = 12     ! word 0: N; 11: designated component
  integer, parameter, public :: tobrix_kel_global_min = 30    ! 7, 10: to the gate; 29: mode word
  integer, parameter, public :: tobrix_kel_rglob_min = 2      ! reals: 0 marker, 1 tolerance
  integer, parameter, public :: tobrix_kel_errout_min = 800   ! message buffer, 10 lines of 80
  integer, parameter, public :: tobrix_kel_errtwo_min = 16    ! word 15: delimiter, first byte
  integer, parameter, public :: tobrix_kel_dbgout_min = 75    ! words 71, 74: debug switches
  integer, parameter, public :: tobrix_wuxa_ppsclr_min = 68   ! words 62 to 67: size cells
  integer, parameter, public :: tobrix_holven_msdiel_min = 2  ! words 0, 1: physical constants
  integer, parameter, public :: tobrix_holven_frene_min = 1   ! word 0: a physical constant

  abstract interface
    ! KEL_IRRCHK, the message gate: 0 means the warning is not issued.
    integer(c_int64_t) function tobrix_kel_irrchk(ident, cls, num, glob10, glob7, c0, c1, c2) &
        bind(c)
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: ident(2), cls, num, glob10, glob7, c0, c1, c2
    end function
    ! KEL_ERRPRT, the message printer: prints the first nlines lines of KEL_ERROUT.
    subroutine tobrix_kel_errprt(nlines) bind(c)
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: nlines
    end subroutine
    ! QANDU_GM05BB, the model-05 set-up: one data set's sections of slots 13, 28 and 1451.
    subroutine tobrix_qandu_gm05bb(mode, n, charge, three, one) bind(c)
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: mode, n
      real(c_double), intent(in) :: charge(*), three(*), one(*)
    end subroutine
  end interface
end module tobrix_host
